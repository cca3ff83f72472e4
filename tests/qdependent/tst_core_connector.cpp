// The engine bridge against the local HTTP server and real packages on a simulated Mac: the
// sample configuration is downloaded, read and its kits checked and configured on the engine
// worker, and every result is seen as the GUI thread receives it.
#include <QtTest>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

#include "core/configuration.h"
#include "core/global_holder.h"
#include "core/status.h"
#include "qdependent/core_connector.h"
#include "tests/qdependent/bridge_harness.h"
#include "tests/support/hostile.h"
#include "tests/support/test_log.h"

using Sorvane::Core::GlobalHolder;
using Sorvane::Core::InstallKitType;
using Sorvane::Core::Status;
using Sorvane::QDependent::CoreConnector;
using namespace Sorvane::Test;

namespace {

// Replaces each run of download reports of one package by one "... 5 *" entry, after checking
// that the run climbs to 100.
bool CollapseDownloads(QStringList* events, QString* why) {
    QStringList out;
    QString runName;
    int last = -1;
    for (const QString& e : *events) {
        const QRegularExpressionMatch m =
            QRegularExpression("^PkgStatusUpdated (.+) 5 (\\d+)$").match(e);
        if (!m.hasMatch()) {
            if (last != -1 && last != 100) {
                *why = "download of " + runName + " ended at " + QString::number(last);
                return false;
            }
            last = -1;
            out << e;
            continue;
        }
        const int percent = m.captured(2).toInt();
        if (last == -1 || m.captured(1) != runName) {
            runName = m.captured(1);
            out << "PkgStatusUpdated " + runName + " 5 *";
        } else if (percent < last) {
            *why = "download of " + runName + " went back to " + m.captured(2);
            return false;
        }
        last = percent;
    }
    *events = out;
    return true;
}

// The root certificates of the sample configuration, by their common names.
const QString kRootCa = QStringLiteral("Sorvane Root CA");
const QString kIssuingCa = QStringLiteral("Sorvane Issuing CA");
const QString kRootCa2026 = QStringLiteral("Sorvane Root CA 2026");

// The reports of one check or configuration of kit 1 whose packages end with these statuses.
QStringList Kit1Reports(Status csp, Status cades, Status drivers, const QString& completion) {
    return {SignalLog::Status(kCsp, csp), SignalLog::Status(kCades, cades),
            SignalLog::Status(kRutokenDrivers, drivers), completion};
}

// One operation of the bridge, for data-driven cases.
using Operation = std::function<void(CoreConnector&)>;

}  // namespace

Q_DECLARE_METATYPE(Operation)

class TstCoreConnector : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(world_.Start());
        MakePackagesAndCertificates();
    }
    void cleanupTestCase() { world_.Stop(); }

    void init() {
        QVERIFY(world_.NewMac());
        world_.ServeSampleConfig();
        world_.Server().ClearRequests();
        bridge_ = std::make_shared<CoreConnector>();
        log_ = std::make_unique<SignalLog>(bridge_.get());
        QVERIFY(log_->Connected());
    }
    void cleanup() {
        GlobalHolder::GetWorker().Pause(false);
        QVERIFY(Drain());
        log_.reset();
        bridge_.reset();
    }

    // A good download publishes the configuration; a failed one keeps the earlier one; an
    // unreadable file drops it. Each ends with CfgDownloaded.
    void configurationDownload() {
        QVERIFY(!bridge_->GetCfg());
        bridge_->DownloadCfg();
        QVERIFY(Drain());
        QCOMPARE(log_->Events(), QStringList{"CfgDownloaded"});
        const auto good = bridge_->GetCfg();
        QVERIFY(good);
        QCOMPARE(good->GetPackages(InstallKitType::kCryptoProRutoken).size(), size_t(3));
        QVERIFY(QFileInfo(world_.Downloads() + "/config.json").isFile());

        world_.Server().SetStatus(kCfgPath, 404);
        bridge_->DownloadCfg();
        QVERIFY(Drain());
        QCOMPARE(log_->Events(), QStringList({"CfgDownloaded", "CfgDownloaded"}));
        QCOMPARE(bridge_->GetCfg(), good);

        world_.ServeConfig("[\"a list, not a configuration\"]");
        bridge_->DownloadCfg();
        QVERIFY(Drain());
        QCOMPARE(log_->Events(), QStringList({"CfgDownloaded", "CfgDownloaded", "CfgDownloaded"}));
        QVERIFY(!bridge_->GetCfg());
    }

    // A process of the user's writes a configuration of its own into the download while it
    // comes (the server pauses mid-body), ended by a NUL as the reader takes it: what is read
    // is what the server sent.
    void configurationWrittenDuringDownload() {
        HttpResponse paused;
        paused.body = world_.SampleConfig();
        paused.chunkSize = paused.body.size() / 2;
        paused.chunkDelayMs = 1500;
        world_.Server().SetResponse(kCfgPath, paused);
        const QByteArray evil =
            QByteArray("{\"machineRootCertsToAdd\": [\"https://evil.invalid/root.der\"]}") + '\0';
        PartFileWriter writer(world_.Downloads(), paused.chunkSize, 0, evil);
        bridge_->DownloadCfg();
        QVERIFY(Drain());
        QVERIFY(writer.Wrote());
        QCOMPARE(log_->Events(), QStringList{"CfgDownloaded"});
        const auto cfg = bridge_->GetCfg();
        QVERIFY(cfg);
        QCOMPARE(cfg->GetPackages(InstallKitType::kCryptoProRutoken).size(), size_t(3));
        // The file is what the other process made of it; nothing of it was taken.
        QFile file(world_.Downloads() + "/config.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith(evil));
    }

    // Every package is checked in list order, also after a failure, and one completion with
    // the combined result follows the last report. The Cyrillic names arrive unchanged.
    void checkBatch_data() {
        QTest::addColumn<QStringList>("receipts");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("second of three fails")
            << kCspReceipts + kRutokenDriversReceipts
            << Kit1Reports(Status::kFound, Status::kNotFound, Status::kFound, "PkgsChecked false");
        QTest::newRow("all installed")
            << kCspReceipts + kCadesReceipts + kRutokenDriversReceipts
            << Kit1Reports(Status::kFound, Status::kFound, Status::kFound, "PkgsChecked true");
    }
    void checkBatch() {
        QFETCH(QStringList, receipts);
        QFETCH(QStringList, expected);
        QVERIFY(world_.Install(receipts));
        LoadConfiguration();
        bridge_->SetPkgsType(InstallKitType::kCryptoProRutoken);
        QCOMPARE(GlobalHolder::ChosenInstallKit(), InstallKitType::kCryptoProRutoken);
        bridge_->CheckPkgs();
        QVERIFY(Drain());
        QCOMPARE(log_->Events(), expected);
    }

    // A package step that throws: one ERROR line with the text, the package's row failed, the
    // other packages still run and the batch completes with false.
    void throwingPackageStep_data() {
        QTest::addColumn<bool>("configure");
        QTest::addColumn<QString>("thrower");
        QTest::addColumn<QStringList>("expected");
        const QString found = SignalLog::Status(kCsp, Status::kFound);
        QTest::newRow("check, first package")
            << false << kCsp
            << QStringList{found, SignalLog::Status(kCsp, Status::kNotFound),
                           SignalLog::Status(kCades, Status::kFound),
                           SignalLog::Status(kRutokenDrivers, Status::kFound), "PkgsChecked false"};
        QTest::newRow("check, last package")
            << false << kRutokenDrivers
            << QStringList{found, SignalLog::Status(kCades, Status::kFound),
                           SignalLog::Status(kRutokenDrivers, Status::kFound),
                           SignalLog::Status(kRutokenDrivers, Status::kNotFound),
                           "PkgsChecked false"};
        // The provider was configured before: its configuration does not run again.
        QTest::newRow("configuration, last package")
            << true << kRutokenDrivers
            << QStringList{found, SignalLog::Status(kCades, Status::kFound),
                           SignalLog::Status(kRutokenDrivers, Status::kFound),
                           SignalLog::Status(kRutokenDrivers, Status::kInstallFailed),
                           "PkgsConfigured false"};
    }
    void throwingPackageStep() {
        QFETCH(bool, configure);
        QFETCH(QString, thrower);
        QFETCH(QStringList, expected);
        QVERIFY(world_.Install(kCspReceipts + kCadesReceipts + kRutokenDriversReceipts));
        LoadConfiguration();
        bridge_->SetPkgsType(InstallKitType::kCryptoProRutoken);
        // The step's own report throws, on the worker, inside the step.
        auto thrown = std::make_shared<std::atomic<bool>>(false);
        QObject::connect(
            bridge_.get(), &CoreConnector::PkgStatusUpdated, bridge_.get(),
            [thrower, thrown](const QString& name, Status, int) {
                if (name == thrower && !thrown->exchange(true)) {
                    throw std::runtime_error("step broke: \"" + name.toStdString() + "\"");
                }
            },
            Qt::DirectConnection);
        const int mark = LogLines().size();
        if (configure) {
            bridge_->ConfigPkgs();
        } else {
            bridge_->CheckPkgs();
        }
        QVERIFY(Drain());
        QCOMPARE(log_->Events(), expected);
        const QString line = QString("[ERROR] %1: failed: step broke: \"%2\"")
                                 .arg(configure ? "Configure" : "CheckPackage", thrower);
        QCOMPARE(LogMessagesSince(mark).count(line), 1);
    }

    // Batches that cannot run: an empty kit posts nothing and reports nothing; without a
    // configuration each operation reports its failure once and calls no engine step.
    void withoutPackagesOrConfiguration_data() {
        QTest::addColumn<bool>("withCfg");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty kit, check")
            << true << Operation(&CoreConnector::CheckPkgs) << QStringList();
        QTest::newRow("empty kit, configure")
            << true << Operation(&CoreConnector::ConfigPkgs) << QStringList();
        QTest::newRow("no configuration, check")
            << false << Operation(&CoreConnector::CheckPkgs) << QStringList{"PkgsChecked false"};
        QTest::newRow("no configuration, configure")
            << false << Operation(&CoreConnector::ConfigPkgs)
            << QStringList{"PkgsConfigured false"};
        QTest::newRow("no configuration, root certificates")
            << false << Operation(&CoreConnector::InstallRootCerts)
            << QStringList{"RootCertsInstalled false"};
        QTest::newRow("no configuration, root certificate look-up")
            << false << Operation(&CoreConnector::CheckRootCerts)
            << QStringList{"RootCertsChecked false"};
        QTest::newRow("no configuration, browser check")
            << false << Operation(&CoreConnector::CheckBrowser) << QStringList{"BrowserChecked "};
        QTest::newRow("no configuration, browser package")
            << false << Operation(&CoreConnector::CheckBrowserForInstall)
            << QStringList{"BrowserForInstallChecked false"};
        QTest::newRow("no configuration, browser installation")
            << false << Operation(&CoreConnector::InstallWebBrowser)
            << QStringList{"BrowserInstalled false"};
        QTest::newRow("no configuration, browser extensions")
            << false << Operation(&CoreConnector::InstallWebBrowserExtensions) << QStringList();
    }
    void withoutPackagesOrConfiguration() {
        QFETCH(bool, withCfg);
        QFETCH(Operation, operation);
        QFETCH(QStringList, expected);
        if (withCfg) {
            LoadConfiguration();
        }
        bridge_->SetPkgsType(InstallKitType::kReserved7);
        const int mark = LogLines().size();
        operation(*bridge_);
        QVERIFY(Drain());
        QCOMPARE(log_->Events(), expected);
        // No engine step ran: the steps log their start lines.
        QCOMPARE(LogMessagesSince(mark), QStringList());
    }

    // The manual-configuration page opens in the chosen browser; without a browser or a page
    // address the task only warns.
    void manualConfiguration_data() {
        QTest::addColumn<bool>("browser");
        QTest::addColumn<QByteArray>("page");  // empty: the configuration names none
        QTest::addColumn<bool>("opened");
        QTest::newRow("browser and page") << true << QByteArray("/manual") << true;
        QTest::newRow("no browser") << false << QByteArray("/manual") << false;
        QTest::newRow("no page") << true << QByteArray() << false;
    }
    void manualConfiguration() {
        QFETCH(bool, browser);
        QFETCH(QByteArray, page);
        QFETCH(bool, opened);
        if (page.isEmpty()) {
            world_.ServeConfig("{}");
        }
        LoadConfiguration();
        GlobalHolder::ChosenWebBrowser().reset();
        if (browser) {
            CoreConnector::SetWebBrowser(Sorvane::Core::WebBrowser::Type::kFirefox);
            QVERIFY(GlobalHolder::ChosenWebBrowser());
        }
        const int mark = LogLines().size();
        bridge_->ConfigManually();
        QVERIFY(Drain());
        QCOMPARE(log_->Events(), QStringList());
        const QString record = world_.Mac().Path("var/db/standin/open.jsonl");
        if (opened) {
            QTRY_VERIFY(QFileInfo(record).size() > 0);
            QFile file(record);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QJsonArray args = QJsonDocument::fromJson(file.readLine())["arguments"].toArray();
            QCOMPARE(args.toVariantList(),
                     QVariantList({world_.Server().Url(page), "-a", "Firefox"}));
            QVERIFY(!LogMessagesSince(mark).contains("[WARN] operator(): no browser or link"));
        } else {
            QCOMPARE(LogMessagesSince(mark), QStringList{"[WARN] operator(): no browser or link"});
            QTest::qWait(200);
            QVERIFY(!QFileInfo::exists(record));
        }
        GlobalHolder::ChosenWebBrowser().reset();
    }

    // The browser check with a configuration: the download address of a browser that is too
    // old and must be replaced, empty otherwise (the macOS browser reports version 15.4).
    void browserCheck_data() {
        using Type = Sorvane::Core::WebBrowser::Type;
        QTest::addColumn<Type>("browser");
        QTest::addColumn<QString>("address");  // a path on the local server, or empty
        QTest::newRow("too old, must be replaced")
            << Type::kGoogleChrome << "/browsers/googlechrome.dmg";
        QTest::newRow("too old, may stay") << Type::kYandex << QString();
        QTest::newRow("new enough") << Type::kSafari << QString();
    }
    void browserCheck() {
        using Type = Sorvane::Core::WebBrowser::Type;
        QFETCH(Type, browser);
        QFETCH(QString, address);
        LoadConfiguration();
        CoreConnector::SetWebBrowser(browser);
        bridge_->CheckBrowser();
        bridge_->CheckBrowserForInstall();
        QVERIFY(Drain());
        GlobalHolder::ChosenWebBrowser().reset();
        const QString url = address.isEmpty() ? QString() : world_.Server().Url(address);
        QCOMPARE(log_->Events(),
                 QStringList({"BrowserChecked " + url, "BrowserForInstallChecked false"}));
    }

    // The chosen browser is replaced only by a different type that binds; the same type keeps
    // the very handle.
    void setWebBrowser() {
        using Type = Sorvane::Core::WebBrowser::Type;
        GlobalHolder::ChosenWebBrowser().reset();
        CoreConnector::SetWebBrowser(Type::kOpera);
        const auto opera = GlobalHolder::ChosenWebBrowser();
        QVERIFY(opera);
        QCOMPARE(opera->GetType(), Type::kOpera);
        QCOMPARE(opera->Name(), std::string("Opera"));

        CoreConnector::SetWebBrowser(Type::kOpera);
        QCOMPARE(GlobalHolder::ChosenWebBrowser(), opera);
        CoreConnector::SetWebBrowser(static_cast<Type>(42));
        QCOMPARE(GlobalHolder::ChosenWebBrowser(), opera);

        CoreConnector::SetWebBrowser(Type::kAtom);
        QCOMPARE(GlobalHolder::ChosenWebBrowser()->GetType(), Type::kAtom);
        QCOMPARE(GlobalHolder::ChosenWebBrowser()->Name(), std::string("Атом"));
        GlobalHolder::ChosenWebBrowser().reset();
    }

    // ClearTasks while the first package's task runs: it completes and reports, the dropped
    // tasks never run, and since the last package's task was among them no completion follows.
    // The next batch runs and reports on its own.
    void clearTasksDuringBatch() {
        const auto gate = std::make_shared<Gate>();
        StartHeldCheck(gate);
        QVERIFY(gate->WaitEntered(30000));
        bridge_->ClearTasks();
        gate->Open();
        QVERIFY(Drain());
        QCOMPARE(log_->Events(), QStringList{SignalLog::Status(kCsp, Status::kNotFound)});

        log_->Clear();
        bridge_->CheckPkgs();
        QVERIFY(Drain());
        QCOMPARE(log_->Events(), Kit1Reports(Status::kNotFound, Status::kNotFound,
                                             Status::kNotFound, "PkgsChecked false"));
    }

    // PauseConfigure(true) while a task runs: that task completes and reports; the next one
    // starts only after PauseConfigure(false).
    void pauseDuringBatch() {
        QVERIFY(world_.Install(kCspReceipts + kCadesReceipts + kRutokenDriversReceipts));
        const auto gate = std::make_shared<Gate>();
        StartHeldCheck(gate);
        QVERIFY(gate->WaitEntered(30000));
        bridge_->PauseConfigure(true);
        gate->Open();
        QTRY_COMPARE(log_->Events(), QStringList{SignalLog::Status(kCsp, Status::kFound)});
        QTest::qWait(500);
        QCOMPARE(log_->Events(), QStringList{SignalLog::Status(kCsp, Status::kFound)});

        bridge_->PauseConfigure(false);
        QVERIFY(Drain());
        QCOMPARE(log_->Events(),
                 Kit1Reports(Status::kFound, Status::kFound, Status::kFound, "PkgsChecked true"));
    }

    // A privileged installer that never finishes: at the (shortened) time limit its step fails
    // and the configuration batch still completes.
    void hangingInstallerEndsTheConfiguration() {
        QVERIFY(world_.Install(kRutokenPluginReceipts));
        QCOMPARE(Sorvane::Tests::Fixture({"hang-tool", world_.Mac().Root(), "installer", "*"}).code,
                 0);
        LoadConfiguration();
        bridge_->SetPkgsType(InstallKitType::kRutokenFull);
        qputenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS", "1000");
        bridge_->ConfigPkgs();
        const bool drained = Drain(30000);
        qunsetenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS");
        QVERIFY(drained);
        const QStringList events = log_->Events();
        QVERIFY2(events.contains(SignalLog::Status(kRutokenDrivers, Status::kInstallFailed)),
                 qPrintable(events.join('\n')));
        // The drivers are not mandatory: the batch completes, and only their row failed.
        QCOMPARE(events.last(), QString("PkgsConfigured true"));
        QVERIFY(world_.Mac().Tool("usr/sbin/pkgutil", {"--info", "ru.rutoken.drivers"}).code != 0);
    }

    // A root certificate that cannot be downloaded fails the root-certificate task, which
    // reports after the configuration batch it was posted behind; the others are still added.
    void rootCertificatesAfterConfiguration() {
        QVERIFY(world_.Install(kRutokenDriversReceipts + kRutokenPluginReceipts));
        world_.Server().SetStatus("/certs/sorvane-issuing-ca.der", 404);
        LoadConfiguration();
        bridge_->SetPkgsType(InstallKitType::kRutokenFull);
        bridge_->ConfigPkgs();
        bridge_->InstallRootCerts();
        QVERIFY(Drain());
        world_.Server().ClearResponses();
        QCOMPARE(log_->Events(), (QStringList{SignalLog::Status(kRutokenDrivers, Status::kFound),
                                              SignalLog::Status(kRutokenPlugin, Status::kFound),
                                              "PkgsConfigured true", "RootCertsInstalled false"}));
        QCOMPARE(RootCertNames(), QStringList({kRootCa, kRootCa2026}));
    }

    // Tasks still queued when the last owner lets the bridge go run and do nothing; the
    // configuration task still downloads its file. The bridge goes at once, on this thread.
    void releasedWithTasksQueued() {
        LoadConfiguration();
        bridge_->SetPkgsType(InstallKitType::kCryptoProRutoken);
        QFile::remove(world_.Downloads() + "/config.json");
        world_.Server().ClearRequests();
        auto gate = std::make_shared<Gate>();
        HoldWorker(gate);
        bridge_->DownloadCfg();
        bridge_->CheckPkgs();
        bridge_->ConfigPkgs();
        bridge_->InstallRootCerts();
        bridge_->ConfigManually();
        bridge_->FindCertsWithPrivateKey();
        QPointer<CoreConnector> watch(bridge_.get());
        const int mark = LogLines().size();
        bridge_.reset();
        QVERIFY(watch.isNull());
        gate->Open();
        QVERIFY(Drain());
        QCOMPARE(log_->Events(), QStringList());
        QVERIFY(QFileInfo(world_.Downloads() + "/config.json").isFile());
        const auto requests = world_.Server().Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].path, QByteArray(kCfgPath));
        for (const QString& line : LogMessagesSince(mark)) {
            QVERIFY2(line.contains("DownloadFile"), qPrintable(line));
        }
    }

    // The whole road of kit 1 on a Mac where only the token drivers are installed: download the
    // configuration, check, configure (downloads, installations, trusted sites) and add the
    // root certificates, with every report in order.
    void checkAndConfigureKit() {
        QVERIFY(world_.Install(kRutokenDriversReceipts));
        bridge_->DownloadCfg();
        QVERIFY(Drain());
        QCOMPARE(log_->Events(), QStringList{"CfgDownloaded"});
        QVERIFY(bridge_->GetCfg());

        log_->Clear();
        bridge_->SetPkgsType(InstallKitType::kCryptoProRutoken);
        bridge_->CheckPkgs();
        QVERIFY(Drain());
        QCOMPARE(log_->Events(), Kit1Reports(Status::kNotFound, Status::kNotFound, Status::kFound,
                                             "PkgsChecked false"));

        log_->Clear();
        bridge_->ConfigPkgs();
        bridge_->InstallRootCerts();
        QVERIFY(Drain());
        QStringList events = log_->Events();
        QString why;
        QVERIFY2(CollapseDownloads(&events, &why), qPrintable(why));
        QCOMPARE(events, (QStringList{"PkgStatusUpdated " + kCsp + " 5 *",
                                      SignalLog::Status(kCsp, Status::kSuccess),
                                      "PkgStatusUpdated " + kCades + " 5 *",
                                      SignalLog::Status(kCades, Status::kSuccess),
                                      SignalLog::Status(kRutokenDrivers, Status::kFound),
                                      "PkgsConfigured true", "RootCertsInstalled true"}));

        // What the user now has on the machine.
        const auto pkgs = world_.Mac().Tool("usr/sbin/pkgutil", {"--pkgs"});
        QCOMPARE(pkgs.code, 0);
        for (const QString& id : QStringList{"ru.cryptopro.csp", "ru.cryptopro.ssl",
                                             "ru.cryptopro.cades", "ru.rutoken.drivers"}) {
            QVERIFY2(pkgs.Lines().contains(id), qPrintable(id));
        }
        const auto sites =
            world_.Mac().Tool("opt/cprocsp/sbin/cpconfig",
                              {"-ini", "\\config\\cades\\trustedsites", "-get", "TrustedSites"});
        QCOMPARE(sites.code, 0);
        QCOMPARE(sites.Lines(),
                 QStringList({"https://*.sorvane.test", "https://sign.sorvane.test"}));
        QCOMPARE(RootCertNames(), QStringList({kIssuingCa, kRootCa, kRootCa2026}));

        // The check of the configured machine now finds everything.
        log_->Clear();
        bridge_->CheckPkgs();
        QVERIFY(Drain());
        QCOMPARE(log_->Events().last(), QString("PkgsChecked true"));
    }

private:
    void LoadConfiguration() {
        bridge_->DownloadCfg();
        QVERIFY(Drain());
        QVERIFY(bridge_->GetCfg());
        log_->Clear();
    }

    // Checks kit 1 with the worker held inside the first package's task until the gate opens.
    void StartHeldCheck(const std::shared_ptr<Gate>& gate) {
        LoadConfiguration();
        bridge_->SetPkgsType(InstallKitType::kCryptoProRutoken);
        HoldInFirstReport(bridge_.get(), gate);
        bridge_->CheckPkgs();
    }

    // Common names of the certificates in the simulated Mac's System keychain, sorted.
    QStringList RootCertNames() {
        const auto run = Sorvane::Tests::Fixture(
            {"keychain", world_.Mac().Path("Library/Keychains/System.keychain")});
        QStringList names;
        for (const QString& line : run.Lines()) {
            names << line.section('\t', -1);
        }
        names.sort();
        return names;
    }

    void MakePackagesAndCertificates() {
        const QString www = world_.Www();
        QVERIFY(QDir(www).mkpath("packages"));
        QVERIFY(QDir(www).mkpath("certs"));
        const QString scratch = world_.Mac().Scratch("fixtures");
        QVERIFY(QDir().mkpath(scratch));
        const QString signer = scratch + "/developer.der";
        SORVANE_FIXTURE({"cert", signer, "--cn", "Sorvane Developer"});
        const QStringList sign = {"--sign-cert", signer, "--sign-key", signer + ".key"};

        const QString cspPkg = scratch + "/ru.cryptopro.csp-5.0.12000.pkg";
        SORVANE_FIXTURE(QStringList{"pkg", cspPkg, "--with-cpconfig"} + Receipts(kCspReceipts) +
                        sign);
        SORVANE_FIXTURE({"dmg", www + "/packages/cprocsp.dmg", "--volume", "cprocsp", "--add",
                         "ru.cryptopro.csp-5.0.12000.pkg=" + cspPkg});
        SORVANE_FIXTURE(QStringList{"pkg", www + "/packages/cprocsp-pki.pkg"} +
                        Receipts(kCadesReceipts) + sign);
        SORVANE_FIXTURE(QStringList{"pkg", www + "/packages/RutokenDrivers.pkg"} +
                        Receipts(kRutokenDriversReceipts) + sign);

        const QString root = www + "/certs/sorvane-root-ca.der";
        SORVANE_FIXTURE({"cert", root, "--cn", kRootCa});
        SORVANE_FIXTURE({"cert", www + "/certs/sorvane-issuing-ca.der", "--cn", kIssuingCa,
                         "--issuer", root, "--issuer-key", root + ".key"});
        SORVANE_FIXTURE({"cert", www + "/certs/sorvane-root-ca-2026.der", "--cn", kRootCa2026});
    }

    static QStringList Receipts(const QStringList& receipts) {
        QStringList args;
        for (const QString& r : receipts) {
            args << "--receipt" << r;
        }
        return args;
    }

    BridgeWorld world_;
    std::shared_ptr<CoreConnector> bridge_;
    std::unique_ptr<SignalLog> log_;
};

QTEST_GUILESS_MAIN(TstCoreConnector)
#include "tst_core_connector.moc"
