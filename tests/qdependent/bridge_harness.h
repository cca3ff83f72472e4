// Test helpers for the engine bridge: a recorder of its signals on the GUI thread, a gate that
// holds the engine worker, and a world of real packages on a simulated Mac served by the
// local HTTP server.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/global_holder.h"
#include "core/logger.h"
#include "core/status.h"
#include "crypto/cert.h"
#include "platform/macos/configured_sites.h"
#include "qdependent/core_connector.h"
#include "qdependent/meta_types.h"
#include "qdependent/resource_loader.h"
#include "tests/platform/simulated_mac.h"
#include "tests/support/http_server.h"
#include "tests/support/test_log.h"

namespace Sorvane::Test {

// Records the bridge's signals, in the order they reach the GUI thread, as texts such as
// "PkgStatusUpdated КриптоПро CSP 5.0 7 0" or "PkgsChecked false". The status and certificate
// signals are connected by their signatures, as a queued connection made through the
// meta-object finds their argument types: by the names the signals spell.
class SignalLog : public QObject {
    Q_OBJECT

public:
    explicit SignalLog(QDependent::CoreConnector* bridge) {
        using QDependent::CoreConnector;
        connect(bridge, &CoreConnector::CfgDownloaded, this,
                [this] { events_ << "CfgDownloaded"; });
        connect(bridge, &CoreConnector::BrowserChecked, this,
                [this](const QString& url) { events_ << "BrowserChecked " + url; });
        connect(bridge, &CoreConnector::BrowserForInstallChecked, this,
                [this](bool ok) { events_ << "BrowserForInstallChecked " + Bool(ok); });
        connect(bridge, &CoreConnector::PkgsChecked, this,
                [this](bool ok) { events_ << "PkgsChecked " + Bool(ok); });
        connect(bridge, &CoreConnector::PkgsConfigured, this,
                [this](bool ok) { events_ << "PkgsConfigured " + Bool(ok); });
        connect(bridge, &CoreConnector::RootCertsInstalled, this,
                [this](bool ok) { events_ << "RootCertsInstalled " + Bool(ok); });
        connect(bridge, &CoreConnector::RootCertsChecked, this,
                [this](bool ok) { events_ << "RootCertsChecked " + Bool(ok); });
        connect(bridge, &CoreConnector::BrowserInstalled, this,
                [this](bool ok) { events_ << "BrowserInstalled " + Bool(ok); });
        connected_ = connect(bridge,
                             SIGNAL(PkgStatusUpdated(
                                 QString, ::Sorvane::QDependent::MetaTypes::CoreStatus, int)),
                             this,
                             SLOT(OnPkgStatusUpdated(
                                 QString, ::Sorvane::QDependent::MetaTypes::CoreStatus, int))) &&
                     connect(bridge, SIGNAL(CertsFound(::Sorvane::QDependent::MetaTypes::Certs)),
                             this, SLOT(OnCertsFound(::Sorvane::QDependent::MetaTypes::Certs)));
    }

    bool Connected() const { return connected_; }
    const QStringList& Events() const { return events_; }
    void Clear() { events_.clear(); }

    static QString Bool(bool value) { return value ? "true" : "false"; }
    static QString Status(const QString& name, Core::Status status, int percent = 0) {
        return QString("PkgStatusUpdated %1 %2 %3").arg(name).arg(int(status)).arg(percent);
    }

private slots:
    void OnPkgStatusUpdated(QString name, ::Sorvane::QDependent::MetaTypes::CoreStatus status,
                            int percent) {
        events_ << Status(name, status, percent);
    }
    void OnCertsFound(::Sorvane::QDependent::MetaTypes::Certs certs) {
        events_ << QString("CertsFound %1").arg(certs.size());
    }

private:
    QStringList events_;
    bool connected_ = false;
};

// A task that holds the engine worker until the test opens the gate.
class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_);
        entered_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return open_; });
    }
    bool WaitEntered(int ms) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return entered_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
    bool entered_ = false;
};

// Holds the worker: the tasks posted after this one wait until the gate opens.
inline void HoldWorker(const std::shared_ptr<Gate>& gate) {
    Core::GlobalHolder::GetWorker().Post([gate] { gate->Wait(); });
    QVERIFY(gate->WaitEntered(10000));
}

// The first status report of the bridge's tasks holds the worker inside the running task
// until the gate opens.
inline void HoldInFirstReport(QDependent::CoreConnector* bridge,
                              const std::shared_ptr<Gate>& gate) {
    auto first = std::make_shared<std::atomic<bool>>(true);
    QObject::connect(
        bridge, &QDependent::CoreConnector::PkgStatusUpdated, bridge,
        [gate, first](const QString&, Core::Status, int) {
            if (first->exchange(false)) {
                gate->Wait();
            }
        },
        Qt::DirectConnection);
}

// Waits until the worker has run every task posted so far and delivers the signals they
// emitted to the GUI thread.
inline bool Drain(int timeoutMs = 120000) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    Core::GlobalHolder::GetWorker().Post([done] { done->store(true); });
    QElapsedTimer timer;
    timer.start();
    while (!done->load()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return true;
}

// The package names of the sample configuration's kit 1, as the rows show them.
inline const QString kCsp = QStringLiteral("КриптоПро CSP 5.0");
inline const QString kCades = QStringLiteral("КриптоПро ЭЦП Browser plug-in");
inline const QString kRutokenDrivers = QStringLiteral("Драйверы Рутокен");
inline const QString kRutokenPlugin = QStringLiteral("Рутокен Плагин");

// The installer-receipt identifiers and versions of the sample configuration's packages.
inline const QStringList kCspReceipts = {"ru.cryptopro.csp=5.0.12000",
                                         "ru.cryptopro.ssl=5.0.12000"};
inline const QStringList kCadesReceipts = {"ru.cryptopro.cades=2.0.14892"};
inline const QStringList kRutokenDriversReceipts = {"ru.rutoken.drivers=4.12.0"};
inline const QStringList kRutokenPluginReceipts = {"ru.rutoken.plugin=4.6.1"};

inline const char kCfgPath[] = "/api/resources/download/mac_config";

// A simulated Mac, the local server and the sample configuration, with the engine state of
// this process pointed at them.
class BridgeWorld {
public:
    bool Start() {
        dataDir_ = UseTempDataDir();
        www_ = std::make_unique<QTemporaryDir>();
        if (!dataDir_ || !www_->isValid()) {
            return false;
        }
        QDependent::ResourceLoader::RegisterMetatypes();
        if (!server_.Start(www_->path())) {
            return false;
        }
        // Root certificates come over https only: the program's downloads trust this CA.
        QString cert, key;
        if (!HttpServer::MakeTestCertificate(caDir_.path(), &cert, &key) ||
            !server_.StartTls(cert, key)) {
            return false;
        }
        qputenv("SORVANE_CA_FILE", cert.toUtf8());
        Core::GlobalHolder::CfgJsonUrl() = server_.Url(kCfgPath).toStdString();
        ServeSampleConfig();
        Core::GlobalHolder::GetWorker().Start();
        return NewMac();
    }

    void Stop() {
        Core::GlobalHolder::GetWorker().Stop();
        server_.Stop();
    }

    // The simulated Mac with nothing installed; bare tool names resolve in it first. There is
    // one Mac for the whole run, as on a real machine: the administrator rights are asked for
    // once per run and stay bound to it. Each call gives it back the state it was made with.
    bool NewMac() {
        if (!mac_) {
            mac_ = std::make_unique<Tests::SimulatedMac>();
            qputenv("PATH", mac_->Environment().value("PATH").toUtf8());
            pristine_ = mac_->Scratch("pristine-mac");
            return mac_->Ok() && CopyTree(mac_->Root(), pristine_);
        }
        QDir root(mac_->Root());
        for (const QFileInfo& entry : root.entryInfoList(kAllEntries)) {
            const bool removed = entry.isDir() && !entry.isSymLink()
                                     ? QDir(entry.filePath()).removeRecursively()
                                     : QFile::remove(entry.filePath());
            if (!removed) {
                return false;
            }
        }
        return CopyTree(pristine_, mac_->Root());
    }

    // Marks packages as installed: "ID=VERSION" receipts. The crypto-provider counts as
    // configured too, as the program leaves it: its sample trusted sites recorded as added.
    bool Install(const QStringList& receipts) {
        for (const QString& r : receipts) {
            const QStringList parts = r.split('=');
            if (Tests::Fixture({"receipt", mac_->Root(), parts[0], parts[1]}).code != 0) {
                return false;
            }
            if (r == kCspReceipts.front() &&
                !Platform::ConfiguredSites::Record(
                    {"https://*.sorvane.test", "https://sign.sorvane.test"})) {
                return false;
            }
        }
        return true;
    }

    // The sample configuration with every address on the local server, at the configuration
    // address.
    void ServeSampleConfig() { ServeConfig(SampleConfig()); }
    QByteArray SampleConfig() const {
        QFile file(QString::fromLocal8Bit(qgetenv("SORVANE_SOURCE_DIR")) +
                   "/tests/fixtures/config.json");
        file.open(QIODevice::ReadOnly);
        QByteArray content = file.readAll();
        content.replace("@PORT@", QByteArray::number(server_.Port()))
            .replace("@TLSPORT@", QByteArray::number(server_.TlsPort()));
        return content;
    }
    void ServeConfig(const QByteArray& content) {
        HttpResponse response;
        response.body = content;
        server_.SetResponse(kCfgPath, response);
    }

    HttpServer& Server() { return server_; }
    Tests::SimulatedMac& Mac() { return *mac_; }
    QString Www() const { return www_->path(); }
    QString Downloads() const { return QDir(dataDir_->path()).filePath("Downloads"); }

private:
    static constexpr QDir::Filters kAllEntries =
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

    // Copies a folder tree; files keep their permissions, so the Mac's tools stay runnable.
    static bool CopyTree(const QString& from, const QString& to) {
        if (!QDir().mkpath(to)) {
            return false;
        }
        for (const QFileInfo& entry : QDir(from).entryInfoList(kAllEntries)) {
            const QString target = to + "/" + entry.fileName();
            const bool copied = entry.isDir() ? CopyTree(entry.filePath(), target)
                                              : QFile::copy(entry.filePath(), target);
            if (!copied) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<QTemporaryDir> dataDir_;
    std::unique_ptr<QTemporaryDir> www_;
    QTemporaryDir caDir_;
    HttpServer server_;
    std::unique_ptr<Tests::SimulatedMac> mac_;
    QString pristine_;
};

}  // namespace Sorvane::Test
