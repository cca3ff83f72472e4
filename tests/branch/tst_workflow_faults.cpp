// Faults the assistant survives, through the real window, bridge and engine against the local
// server and a fresh simulated Mac: what the user sees, and that nothing is left half done.
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "branch/check_pc_screen.h"
#include "core/global_holder.h"
#include "core/worker.h"
#include "tests/branch/workflow_main.h"

using namespace Sorvane;
using namespace Sorvane::Branch::Testing;
using Kit = Core::InstallKitType;

namespace {

const QString kConnection = QStringLiteral("Соединение с интернетом");
const QString kRootCerts = QStringLiteral("Корневые сертификаты");
const QString kReady = QStringLiteral("Компьютер готов к настройке рабочего места");
const QString kFailed = QStringLiteral("Не удалось настроить компьютер");
const QString kNoConnection =
    QStringLiteral("Установите соединение с Интернетом и запустите проверку заново");
const QString kConfiguring = QStringLiteral(
    "Выполняется настройка ПК...\nПожалуйста, не закрывайте окно программы до завершения "
    "настройки,\nт.к. это может привести к ошибкам в работе компьютера");
const QString kStopWarning =
    QStringLiteral("Настройка ПК будет остановлена после выполнения текущей операции");
const QString kCsp = QStringLiteral("КриптоПро CSP");
const QString kCades = QStringLiteral("КриптоПро ЭЦП Browser plug-in");
const QString kRtDrivers = QStringLiteral("Драйверы Рутокен");
const QString kRtPlugin = QStringLiteral("Рутокен Плагин");

// Answers the close question once it shows: with the button captioned `answer`, or with
// the key Return or Escape, or by closing the box ("close").
void AnswerCloseQuestion(const QString& answer, QString* seenText) {
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, seenText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (seenText)
            *seenText = box->windowTitle() + QLatin1Char('|') + box->text();
        const QMap<QString, Qt::Key> keys{{QStringLiteral("Return"), Qt::Key_Return},
                                          {QStringLiteral("Escape"), Qt::Key_Escape}};
        if (keys.contains(answer) || answer == QStringLiteral("close")) {
            timer->deleteLater();
            if (answer == QStringLiteral("close"))
                box->close();
            else
                QTest::keyClick(box, keys.value(answer));
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == answer) {
                timer->deleteLater();
                button->click();
                return;
            }
        }
    });
    timer->start(10);
}

// Checks the kit on a fresh window and waits for the offer to configure.
struct Road {
    explicit Road(Kit kit) : window(OpenWindow()), view(window.get()) {
        view.SelectKit(kit);
        view.Click("startCheckingButton");
    }
    bool Ready() {
        return QTest::qWaitFor([&] { return view.InfoText() == kReady; }, 60000);
    }
    bool Finished(int timeoutMs = 120000) {
        return QTest::qWaitFor([&] { return view.Shown("finishConfigureButton"); }, timeoutMs);
    }
    Branch::CheckPCScreen* Screen() { return view.Screen(); }

    std::unique_ptr<QDependent::MainWindow> window;
    View view;
};

}  // namespace

class WorkflowFaults : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(WaitWorkerIdle());
        Site::Reset();
    }

    void configurationServerDown() {
        Mac mac;
        QVERIFY(mac.Ok());
        Site::Server().SetStatus(kCfgPath, 503);
        Road road(Kit::kRutokenFull);
        QTRY_COMPARE_WITH_TIMEOUT(road.view.WarningText(), kNoConnection, 30000);
        QCOMPARE(road.view.Rows(), QStringList{QStringLiteral("Не нашли ") + kConnection});
        QCOMPARE(road.view.ShownButtons(), QStringList());
        QVERIFY(!road.Screen()->GetIsConfiguring());

        // The way on is "Изменить", then a check against a server that answers.
        road.view.ClickChangeKit();
        QVERIFY(road.view.KitChoiceShown());
        Site::Reset();
        road.view.Click("startCheckingButton");
        QVERIFY(road.Ready());
        QCOMPARE(road.view.WarningText(), QString());
        QCOMPARE(road.view.Rows(), (QStringList{QStringLiteral("Нашли ") + kConnection,
                                                QStringLiteral("Не нашли ") + kRtDrivers,
                                                QStringLiteral("Не нашли ") + kRtPlugin,
                                                QStringLiteral("Не нашли ") + kRootCerts}));
    }

    // A re-check that brings no configuration (an error answer, no server at all, a file
    // that is no configuration) shows the no-connection state, as a first check does:
    // nothing of the earlier check's configuration or offer stays behind.
    void recheckWithoutConfiguration_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("404") << "404";
        QTest::newRow("server stopped") << "stopped";
        QTest::newRow("not json") << "garbage";
    }

    void recheckWithoutConfiguration() {
        QFETCH(QString, fault);
        Mac mac;
        Road road(Kit::kRutokenPlugin);
        QVERIFY(road.Ready());
        // Whatever happens below, the next test finds the server up.
        struct ServerBack {
            ~ServerBack() {
                if (Site::Server().Port() == 0)
                    QVERIFY(Site::StartServer());
            }
        } serverBack;
        if (fault == "404") {
            Site::Server().SetStatus(kCfgPath, 404);
        } else if (fault == "stopped") {
            Site::StopServer();
        } else {
            Test::HttpResponse garbage;
            garbage.body = "this is not json";
            Site::Server().SetResponse(kCfgPath, garbage);
        }
        road.view.Click("restartCheckingButton");
        QTRY_COMPARE_WITH_TIMEOUT(road.view.WarningText(), kNoConnection, 30000);
        QVERIFY(WaitWorkerIdle());
        QTest::qWait(50);
        QCOMPARE(road.view.Rows(), QStringList{QStringLiteral("Не нашли ") + kConnection});
        QCOMPARE(road.view.ShownButtons(), QStringList());
        QCOMPARE(road.view.InfoText(), QString());
        QCOMPARE(road.view.WarningText(), kNoConnection);
        QVERIFY(!road.Screen()->GetIsConfiguring());

        // With the server back, "Изменить" and a new check go on as usual.
        if (fault == "stopped")
            QVERIFY(Site::StartServer());
        Site::Reset();
        road.view.ClickChangeKit();
        road.view.Click("startCheckingButton");
        QVERIFY(road.Ready());
        QCOMPARE(road.view.Row(kRtPlugin), QStringLiteral("Не нашли ") + kRtPlugin);
    }

    void emptyKitEndsWithANote() {
        Mac mac;
        QJsonObject cfg = Site::Config();
        QJsonArray kept;
        for (const auto& pkg : cfg.value(QStringLiteral("installationPackages")).toArray()) {
            const QString tag = pkg.toObject().value(QStringLiteral("packageTag")).toString();
            if (tag != QStringLiteral("JC-WebClient") && tag != QStringLiteral("JacartaClient"))
                kept.append(pkg);
        }
        cfg.insert(QStringLiteral("installationPackages"), kept);
        Site::ServeConfig(cfg);
        Road road(Kit::kJacartaWeb);
        QTRY_VERIFY_WITH_TIMEOUT(!road.view.WarningText().isEmpty(), 30000);
        QCOMPARE(road.view.WarningText(),
                 QStringLiteral("В конфигурации нет пакетов для выбранного комплекта.\nНажмите "
                                "«Изменить» и выберите другой комплект"));
        QCOMPARE(road.view.Rows(), QStringList{QStringLiteral("Нашли ") + kConnection});
        QCOMPARE(road.view.ShownButtons(), QStringList());
        road.view.ClickChangeKit();
        QVERIFY(road.view.KitChoiceShown());
    }

    // Per-package faults: the failing row, the others done, the failed final note.
    void packageFault_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("failedRow");
        QTest::newRow("404 package")
            << "404" << QStringLiteral("Не удалось загрузить ") + kRtDrivers;
        QTest::newRow("unsigned package")
            << "unsigned" << QStringLiteral("Не удалось установить ") + kCsp;
    }

    void packageFault() {
        QFETCH(QString, fault);
        QFETCH(QString, failedRow);
        Mac mac;
        QVERIFY(mac.Ok());
        if (fault == "404")
            Site::Server().SetStatus(QStringLiteral("/packages/rutoken-drivers.pkg"), 404);
        if (fault == "unsigned") {
            Test::HttpResponse unsignedPkg;
            unsignedPkg.file = Site::Dir() + QStringLiteral("/faults/sorvane-csp-unsigned.pkg");
            Site::Server().SetResponse(QStringLiteral("/packages/sorvane-csp.pkg"), unsignedPkg);
        }

        Road road(Kit::kCryptoProRutoken);
        QVERIFY(road.Ready());
        road.view.Click("startConfigureButton");
        QVERIFY(road.Finished());
        QCOMPARE(road.view.InfoText(), kFailed);
        QCOMPARE(road.view.StepsDone(), 2);
        QVERIFY(road.view.Rows().contains(failedRow));
        const QStringList receipts = mac.Receipts();
        if (fault == "404") {
            QVERIFY(!receipts.contains(QStringLiteral("ru.sorvane.sample.rtdrivers")));
            // The packages before it were installed all the same.
            QCOMPARE(road.view.Row(kCsp), QStringLiteral("Установили ") + kCsp);
            QVERIFY(receipts.contains(QStringLiteral("ru.sorvane.sample.csp")));
        } else {
            // The unsigned package is refused; the rest goes in.
            QVERIFY(!receipts.contains(QStringLiteral("ru.sorvane.sample.csp")));
            QVERIFY(receipts.contains(QStringLiteral("ru.sorvane.sample.rtdrivers")));
            QVERIFY(!QFileInfo::exists(mac.Root() + QStringLiteral("/opt/cprocsp/sbin/cpconfig")));
        }
    }

    void notACertificate() {
        Mac mac;
        QJsonObject cfg = Site::Config();
        cfg.insert(QStringLiteral("machineRootCertsToAdd"),
                   QJsonArray{Site::TlsBase() + QStringLiteral("/faults/not-a-cert.der")});
        Site::ServeConfig(cfg);
        Road road(Kit::kRutokenPlugin);
        QVERIFY(road.Ready());
        road.view.Click("startConfigureButton");
        QVERIFY(road.Finished());
        // The packages went in; the certificate row fails, and with it the configuration.
        QCOMPARE(road.view.Row(kRootCerts), QStringLiteral("Не удалось установить ") + kRootCerts);
        QCOMPARE(road.view.Row(kRtPlugin), QStringLiteral("Установили ") + kRtPlugin);
        QCOMPARE(road.view.InfoText(), kFailed);
        QCOMPARE(road.view.StepsDone(), 2);
        QVERIFY(mac.HasApp(QStringLiteral("RutokenPlugin.app")));
        QVERIFY(mac.KeychainNames().join('\n').indexOf(QStringLiteral("Sorvane")) < 0);
    }

    // The keychain tool adds the certificates, then the user refuses to trust them: the row
    // fails, and with it the configuration, although the certificates are in the System keychain.
    void trustRefused() {
        Mac mac;
        bool ok = false;
        mac.Fixture({QStringLiteral("trust-answers"), mac.Root(), QStringLiteral("deny")}, &ok);
        QVERIFY(ok);
        Road road(Kit::kRutokenPlugin);
        QVERIFY(road.Ready());
        road.view.Click("startConfigureButton");
        QVERIFY(road.Finished());
        QCOMPARE(road.view.Row(kRootCerts), QStringLiteral("Не удалось установить ") + kRootCerts);
        QCOMPARE(road.view.InfoText(), kFailed);
        QVERIFY(mac.HasApp(QStringLiteral("RutokenPlugin.app")));
        const QString keychain = mac.KeychainNames().join('\n');
        QVERIFY2(keychain.contains(QStringLiteral("Sorvane Sample Root CA")), qPrintable(keychain));
    }

    // The configuration ends only when the root-certificate step has reported too: while its
    // download hangs the screen still says that the configuration runs; when it fails the
    // ending is the failure one.
    void rootCertsStalledThenFailing() {
        Mac mac;
        QVERIFY(mac.Ok());
        const QString cert = QStringLiteral("/certs/sorvane-root-ca.der");
        Road road(Kit::kRutokenPlugin);
        QVERIFY(road.Ready());
        // The check has looked the certificate up; the configuration's download hangs.
        Site::Server().ClearRequests();
        Site::Server().SetStall(cert);
        road.view.Click("startConfigureButton");
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const auto& request : Site::Server().Requests())
                    if (request.path == cert.toUtf8())
                        return true;
                return false;
            },
            60000));
        QTRY_COMPARE_WITH_TIMEOUT(road.view.Row(kRtPlugin),
                                  QStringLiteral("Установили ") + kRtPlugin, 30000);
        QTest::qWait(500);
        QCOMPARE(road.view.InfoText(), kConfiguring);
        QCOMPARE(road.view.ShownButtons(), QStringList{"stopConfigureButton"});
        QCOMPARE(road.view.Row(kRootCerts), kRootCerts);
        QCOMPARE(road.view.StepsDone(), 1);
        QVERIFY(road.Screen()->GetIsConfiguring());

        // The server goes away under the hanging download, which then fails.
        Site::StopServer();
        QVERIFY(Site::StartServer());
        QVERIFY(road.Finished(30000));
        QCOMPARE(road.view.Row(kRootCerts), QStringLiteral("Не удалось установить ") + kRootCerts);
        QCOMPARE(road.view.InfoText(), kFailed);
        QCOMPARE(road.view.ShownButtons(), QStringList{"finishConfigureButton"});
        QCOMPARE(road.view.StepsDone(), 2);
        QVERIFY(!road.Screen()->GetIsConfiguring());
        QVERIFY(mac.HasApp(QStringLiteral("RutokenPlugin.app")));
    }

    // A download that stops sending fails after the downloader's inactivity time-out; the
    // next package goes on.
    void stalledDownload() {
        Mac mac;
        const QString target = QString::fromStdString(
            (Core::GlobalHolder::DownloadDir() / "sorvane-csp.pkg").u8string());
        QFile::remove(target);  // from an earlier test of this process
        Test::HttpResponse stall;
        stall.file = Site::Dir() + QStringLiteral("/packages/sorvane-csp.pkg");
        stall.stallAfter = 300 * 1024;  // of about 1 MB
        // Paced, since Qt reports progress at most every 100 ms.
        stall.chunkSize = 100 * 1024;
        stall.chunkDelayMs = 200;
        Site::Server().SetResponse(QStringLiteral("/packages/sorvane-csp.pkg"), stall);
        Road road(Kit::kCryptoPro);
        QVERIFY(road.Ready());
        road.view.Click("startConfigureButton");
        QTRY_VERIFY_WITH_TIMEOUT(road.view.Row(kCsp).startsWith(QStringLiteral("Загрузка ")),
                                 30000);
        QVERIFY(road.Finished(150000));
        QCOMPARE(road.view.Row(kCsp), QStringLiteral("Не удалось загрузить ") + kCsp);
        QCOMPARE(road.view.Row(kCades), QStringLiteral("Установили ") + kCades);
        QCOMPARE(road.view.InfoText(), kFailed);
        QVERIFY(!mac.Receipts().contains(QStringLiteral("ru.sorvane.sample.csp")));
        // No half-downloaded file is left for a later run to take.
        QVERIFY(!QFileInfo::exists(target));
    }

    // "Остановить настройку" holds the worker after the running package; "Возобновить"
    // goes on with the queue intact.
    void pauseAndResume() {
        Mac mac;
        Road road(Kit::kRutokenFull);
        QVERIFY(road.Ready());
        {
            WorkerGate gate;
            road.view.Click("startConfigureButton");
            road.view.Click("stopConfigureButton");
            QCOMPARE(road.view.ShownButtons(), QStringList{"continueConfigureButton"});
            QCOMPARE(
                road.view.WarningText(),
                QStringLiteral("Настройка ПК будет остановлена после выполнения текущей операции"));
        }
        // Held: no package starts while the worker is paused.
        QTest::qWait(1500);
        QCOMPARE(road.view.Row(kRtDrivers), kRtDrivers);
        QCOMPARE(road.view.Row(kRtPlugin), kRtPlugin);
        QVERIFY(road.Screen()->GetIsConfiguring());

        road.view.Click("continueConfigureButton");
        QCOMPARE(road.view.ShownButtons(), QStringList{"stopConfigureButton"});
        // Nothing will stop any more: the stop warning goes with the stop.
        QCOMPARE(road.view.WarningText(), QString());
        QVERIFY(road.Finished());
        QCOMPARE(road.view.InfoText(), FinalText(Kit::kRutokenFull));
        QCOMPARE(road.view.WarningText(), QString());
        QVERIFY(mac.Receipts().contains(QStringLiteral("ru.sorvane.sample.rtdrivers")));
        QVERIFY(mac.HasApp(QStringLiteral("RutokenPlugin.app")));
    }

    // Stopped while a package downloads: that package finishes and shows on its row, and the
    // stop warning stays, with nothing else started, until "Возобновить настройку". When it
    // was the last package the ending also waits, for the root certificates.
    void stopOutlastsTheRunningPackage_data() {
        QTest::addColumn<Kit>("kit");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("path");
        QTest::newRow("first of two")
            << Kit::kRutokenFull << kRtDrivers << QStringLiteral("/packages/rutoken-drivers.pkg");
        QTest::newRow("the last") << Kit::kRutokenPlugin << kRtPlugin
                                  << QStringLiteral("/packages/rutoken-plugin.dmg");
    }

    void stopOutlastsTheRunningPackage() {
        QFETCH(Kit, kit);
        QFETCH(QString, running);
        QFETCH(QString, path);
        Mac mac;
        Test::HttpResponse slow;
        slow.file = Site::Dir() + path;
        // Twenty paced chunks whatever the size: about two seconds.
        slow.chunkSize = std::max<qint64>(1, QFileInfo(slow.file).size() / 20);
        slow.chunkDelayMs = 100;
        Site::Server().SetResponse(path, slow);
        Road road(kit);
        QVERIFY(road.Ready());
        road.view.Click("startConfigureButton");
        QTRY_VERIFY_WITH_TIMEOUT(road.view.Row(running).startsWith(QStringLiteral("Загрузка ")),
                                 30000);
        road.view.Click("stopConfigureButton");
        QTRY_COMPARE_WITH_TIMEOUT(road.view.Row(running), QStringLiteral("Установили ") + running,
                                  60000);
        QTest::qWait(500);
        QCOMPARE(road.view.WarningText(), kStopWarning);
        QCOMPARE(road.view.InfoText(), kConfiguring);
        QCOMPARE(road.view.ShownButtons(), QStringList{"continueConfigureButton"});
        QCOMPARE(road.view.Row(kRootCerts), kRootCerts);
        if (kit == Kit::kRutokenFull)
            QCOMPARE(road.view.Row(kRtPlugin), kRtPlugin);
        QVERIFY(road.Screen()->GetIsConfiguring());

        road.view.Click("continueConfigureButton");
        // Through the whole next download: nothing will stop.
        QCOMPARE(road.view.WarningText(), QString());
        QCOMPARE(road.view.InfoText(), kConfiguring);
        QVERIFY(road.Finished());
        QCOMPARE(road.view.InfoText(), FinalText(kit));
        QCOMPARE(road.view.WarningText(), QString());
        QCOMPARE(road.view.Row(kRootCerts), QStringLiteral("Установили ") + kRootCerts);
    }

    // Stopped, and the running package has reported and ended: nothing runs, so
    // "Изменить" goes back to the kit choice at once, and the next check runs.
    void changeKitWhileStopped() {
        Mac mac;
        const QString path = QStringLiteral("/packages/rutoken-drivers.pkg");
        Test::HttpResponse slow;
        slow.file = Site::Dir() + path;
        slow.chunkSize = std::max<qint64>(1, QFileInfo(slow.file).size() / 20);
        slow.chunkDelayMs = 100;
        Site::Server().SetResponse(path, slow);
        Road road(Kit::kRutokenFull);
        QVERIFY(road.Ready());
        road.view.Click("startConfigureButton");
        QTRY_VERIFY_WITH_TIMEOUT(road.view.Row(kRtDrivers).startsWith(QStringLiteral("Загрузка ")),
                                 30000);
        road.view.Click("stopConfigureButton");
        QTRY_COMPARE_WITH_TIMEOUT(road.view.Row(kRtDrivers),
                                  QStringLiteral("Установили ") + kRtDrivers, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!Core::GlobalHolder::GetWorker().IsBusy(), 30000);
        QCOMPARE(road.view.ShownButtons(), QStringList{"continueConfigureButton"});

        road.view.ClickChangeKit();
        QVERIFY(road.view.KitChoiceShown());
        QVERIFY(!road.Screen()->GetIsConfiguring());
        QCOMPARE(road.view.WarningText(), QString());
        QVERIFY(!Core::GlobalHolder::GetWorker().IsPause());
        QVERIFY(!mac.HasApp(QStringLiteral("RutokenPlugin.app")));

        Site::Reset();
        road.view.Click("startCheckingButton");
        QVERIFY(road.Ready());
        QCOMPARE(road.view.Row(kRtDrivers), QStringLiteral("Нашли ") + kRtDrivers);
        QCOMPARE(road.view.Row(kRtPlugin), QStringLiteral("Не нашли ") + kRtPlugin);
    }

    // A change of kit waits for the running task; when that task ends without one more
    // report, and "Возобновить настройку" has been pressed meanwhile, the screen must not
    // stay on a configuration that has nothing left to run.
    void resumeWithNothingToRun() {
        Mac mac;
        Road road(Kit::kRutokenFull);
        QVERIFY(road.Ready());
        {
            WorkerGate gate;
            road.view.Click("startConfigureButton");
            road.view.Click("stopConfigureButton");
            road.view.ClickChangeKit();
            QVERIFY(!road.view.KitChoiceShown());
            QCOMPARE(road.view.WarningText(),
                     QStringLiteral("После завершения текущей операции вы сможете выбрать новый\n"
                                    "криптопровайдер"));
            road.view.Click("continueConfigureButton");
        }
        QTRY_VERIFY_WITH_TIMEOUT(road.view.KitChoiceShown(), 10000);
        QVERIFY(!road.Screen()->GetIsConfiguring());
        QCOMPARE(road.view.InfoText(), QString());
        QVERIFY(WaitWorkerIdle());
        // The dropped packages did not run.
        QVERIFY(!mac.Receipts().contains(QStringLiteral("ru.sorvane.sample.rtdrivers")));
        QVERIFY(!mac.HasApp(QStringLiteral("RutokenPlugin.app")));
        road.view.Click("startCheckingButton");
        QVERIFY(road.Ready());
    }

    // The root-certificate step failed (one root's trust refused, the other added): a new
    // check must not call the machine configured, and the configuration that follows adds
    // only what is missing.
    void recheckAfterFailedCertificateStep() {
        Mac mac;
        bool ok = false;
        mac.Fixture({QStringLiteral("trust-answers"), mac.Root(), QStringLiteral("deny"),
                     QStringLiteral("allow")},
                    &ok);
        QVERIFY(ok);
        Road road(Kit::kRutokenPlugin);
        QVERIFY(road.Ready());
        road.view.Click("startConfigureButton");
        QVERIFY(road.Finished());
        QCOMPARE(road.view.InfoText(), kFailed);
        QCOMPARE(road.view.Row(kRootCerts), QStringLiteral("Не удалось установить ") + kRootCerts);
        QVERIFY(mac.HasApp(QStringLiteral("RutokenPlugin.app")));

        road.view.ClickChangeKit();
        QVERIFY(road.view.KitChoiceShown());
        bool saidConfigured = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            saidConfigured =
                saidConfigured || road.view.InfoText() == FinalText(Kit::kRutokenPlugin);
        });
        watch.start(1);
        road.view.Click("startCheckingButton");
        QVERIFY(road.Ready());
        QVERIFY(!saidConfigured);
        QCOMPARE(road.view.ShownButtons(),
                 (QStringList{"restartCheckingButton", "startConfigureButton"}));
        QCOMPARE(road.view.Rows(), (QStringList{QStringLiteral("Нашли ") + kConnection,
                                                QStringLiteral("Нашли ") + kRtPlugin,
                                                QStringLiteral("Не нашли ") + kRootCerts}));

        const int mark = Test::LogLines().size();
        Site::Server().ClearRequests();
        road.view.Click("startConfigureButton");
        QVERIFY(road.Finished());
        watch.stop();
        QCOMPARE(road.view.InfoText(), FinalText(Kit::kRutokenPlugin));
        QCOMPARE(road.view.Rows(), (QStringList{QStringLiteral("Нашли ") + kConnection,
                                                QStringLiteral("Нашли ") + kRtPlugin,
                                                QStringLiteral("Установили ") + kRootCerts}));
        const QStringList keychain = mac.KeychainNames();
        QCOMPARE(keychain.size(), 2);
        for (const QString& line : keychain)
            QVERIFY2(line.startsWith(QStringLiteral("trustRoot\tadmin\t")), qPrintable(line));
        // Only the refused root went to the keychain tool again; the plug-in was not fetched.
        const QStringList lines = Test::LogMessagesSince(mark);
        QCOMPARE(lines.count(
                     QStringLiteral("[TRACE] AddCertToStore: adding \"Sorvane Sample Root CA\"")),
                 1);
        QCOMPARE(lines.count(
                     QStringLiteral("[TRACE] AddCertToStore: adding \"Sorvane Sample Root CA 2\"")),
                 0);
        QCOMPARE(lines.count(QStringLiteral(
                     "[TRACE] AddCertToStore: adding \"Sorvane Sample Root CA 2\": already "
                     "trusted")),
                 1);
        for (const auto& request : Site::Server().Requests())
            QVERIFY2(!request.path.startsWith("/packages/"), request.path.constData());
    }

    // The crypto-provider's tool fails: a later check does not take the installed package for
    // a configured one, and offers the configuration, which then only configures it.
    void recheckAfterFailedCryptoProviderConfiguration() {
        Mac mac;
        bool ok = false;
        mac.Fixture({QStringLiteral("fail-tool"), mac.Root(), QStringLiteral("cpconfig"),
                     QStringLiteral("-ini")},
                    &ok);
        QVERIFY(ok);
        const Kit kit = Kit::kCryptoPro;
        const QString notConfigured = QStringLiteral("Не удалось настроить ") + kCsp;
        Road road(kit);
        QVERIFY(road.Ready());
        road.view.Click("startConfigureButton");
        QVERIFY(road.Finished());
        QCOMPARE(road.view.InfoText(), kFailed);
        QCOMPARE(road.view.Row(kCsp), notConfigured);
        QVERIFY(mac.Receipts().contains(QStringLiteral("ru.sorvane.sample.csp")));
        QVERIFY(mac.TrustedSites().isEmpty());

        bool saidConfigured = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout,
                [&] { saidConfigured = saidConfigured || road.view.InfoText() == FinalText(kit); });
        watch.start(1);
        auto recheck = [&] {
            road.view.ClickChangeKit();
            QVERIFY(road.view.KitChoiceShown());
            road.view.Click("startCheckingButton");
        };
        // Asked twice: the failed step stays offered until it has been done.
        for (int i = 0; i < 2; ++i) {
            recheck();
            QVERIFY(road.Ready());
            QVERIFY(!saidConfigured);
            QCOMPARE(road.view.ShownButtons(),
                     (QStringList{"restartCheckingButton", "startConfigureButton"}));
            QCOMPARE(road.view.Rows(),
                     (QStringList{QStringLiteral("Нашли ") + kConnection, notConfigured,
                                  QStringLiteral("Нашли ") + kCades,
                                  QStringLiteral("Нашли ") + kRootCerts}));
        }

        // The tool works again: the configuration configures the installed package only.
        mac.Fixture({QStringLiteral("fail-tool"), mac.Root(), QStringLiteral("cpconfig")}, &ok);
        QVERIFY(ok);
        Site::Server().ClearRequests();
        const int mark = Test::LogLines().size();
        road.view.Click("startConfigureButton");
        QVERIFY(road.Finished());
        QCOMPARE(road.view.InfoText(), FinalText(kit));
        QCOMPARE(road.view.Row(kCsp), QStringLiteral("Нашли ") + kCsp);
        QCOMPARE(road.view.Row(kCades), QStringLiteral("Нашли ") + kCades);
        QCOMPARE(mac.TrustedSites(), (QStringList{QStringLiteral("https://*.sorvane.invalid"),
                                                  QStringLiteral("https://lk.sorvane.invalid")}));
        for (const auto& request : Site::Server().Requests())
            QVERIFY2(!request.path.startsWith("/packages/"), request.path.constData());
        const QStringList lines = Test::LogMessagesSince(mark);
        for (const QString& line : lines)
            QVERIFY2(!line.contains(QStringLiteral("Installing: ")), qPrintable(line));

        // Now a check finds the machine configured.
        watch.stop();
        recheck();
        QVERIFY(road.Finished(60000));
        QCOMPARE(road.view.InfoText(), FinalText(kit));
        QCOMPARE(road.view.Row(kCsp), QStringLiteral("Нашли ") + kCsp);
        QCOMPARE(road.view.ShownButtons(), QStringList{"finishConfigureButton"});
    }

    // "Изменить" during a download: the queue is dropped, the running package finishes and
    // reports, then the kit choice shows; later reports change nothing.
    void changeKitDuringDownload() {
        Mac mac;
        Test::HttpResponse slow;
        slow.file = Site::Dir() + QStringLiteral("/packages/sorvane-csp.pkg");
        slow.chunkSize = 16 * 1024;  // of about 1 MB: some seconds
        slow.chunkDelayMs = 100;
        Site::Server().SetResponse(QStringLiteral("/packages/sorvane-csp.pkg"), slow);
        Road road(Kit::kCryptoProRutoken);
        QVERIFY(road.Ready());
        road.view.Click("startConfigureButton");
        QTRY_VERIFY_WITH_TIMEOUT(road.view.Row(kCsp).startsWith(QStringLiteral("Загрузка ")),
                                 30000);
        road.view.ClickChangeKit();
        QCOMPARE(road.view.WarningText(),
                 QStringLiteral("После завершения текущей операции вы сможете выбрать новый\n"
                                "криптопровайдер"));
        // Download progress of the running package does not end the wait.
        QTest::qWait(300);
        QVERIFY(!road.view.KitChoiceShown());
        QVERIFY(road.Screen()->GetIsConfiguring());
        QTRY_VERIFY_WITH_TIMEOUT(road.view.KitChoiceShown(), 120000);
        QVERIFY(!road.Screen()->GetIsConfiguring());
        QCOMPARE(road.view.StepsDone(), 0);
        QVERIFY(road.view.Title().contains(QStringLiteral("Шаг 1/2: Проверка ПК")));
        QVERIFY(WaitWorkerIdle());
        QVERIFY(road.view.KitChoiceShown());
        // The running package went in; the dropped ones did not.
        const QStringList receipts = mac.Receipts();
        QVERIFY(receipts.contains(QStringLiteral("ru.sorvane.sample.csp")));
        QVERIFY(!receipts.contains(QStringLiteral("ru.sorvane.sample.cades")));
        QVERIFY(!receipts.contains(QStringLiteral("ru.sorvane.sample.rtdrivers")));
        QVERIFY(mac.KeychainNames().join('\n').indexOf(QStringLiteral("Sorvane")) < 0);

        // The next check runs and sees what is there now.
        Site::Reset();
        road.view.Click("startCheckingButton");
        QVERIFY(road.Ready());
        QCOMPARE(road.view.Row(kCsp), QStringLiteral("Нашли ") + kCsp);
        QCOMPARE(road.view.Row(kCades), QStringLiteral("Не нашли ") + kCades);
    }

    // "Изменить" while the configuration is being fetched returns at once; the configuration
    // that arrives afterwards starts nothing, not even for the next check.
    void changeKitWhileFetching() {
        Mac mac;
        auto window = OpenWindow();
        View view(window.get());
        view.SelectKit(Kit::kRutokenFull);
        {
            WorkerGate gate;
            view.Click("startCheckingButton");
            view.ClickChangeKit();
            QVERIFY(view.KitChoiceShown());
        }
        QVERIFY(WaitWorkerIdle());
        QTest::qWait(50);
        QVERIFY(view.KitChoiceShown());
        QCOMPARE(view.Rows(), QStringList());

        // A download still under way when the next check starts: only the latest counts,
        // and only its kit is checked.
        {
            WorkerGate gate;
            view.Click("startCheckingButton");
            view.ClickChangeKit();
            view.SelectKit(Kit::kRutokenPlugin);
            view.Click("startCheckingButton");
        }
        QTRY_COMPARE_WITH_TIMEOUT(view.InfoText(), kReady, 60000);
        QVERIFY(WaitWorkerIdle());
        QTest::qWait(50);
        QCOMPARE(view.Rows(), (QStringList{QStringLiteral("Нашли ") + kConnection,
                                           QStringLiteral("Не нашли ") + kRtPlugin,
                                           QStringLiteral("Не нашли ") + kRootCerts}));
        QCOMPARE(view.InfoText(), kReady);
    }

    // A configuration that trickles in (a byte every 200 ms: it would take hours, yet is never
    // silent): "Изменить" ends its download, and the next check runs at once instead of
    // queueing behind it.
    void changeKitEndsATrickledConfiguration() {
        Mac mac;
        QVERIFY(mac.Ok());
        Test::HttpResponse trickle;
        trickle.body = QJsonDocument(Site::Config()).toJson();
        trickle.chunkSize = 1;
        trickle.chunkDelayMs = 200;
        Site::Server().SetResponse(kCfgPath, trickle);
        Road road(Kit::kRutokenFull);
        QVERIFY(QTest::qWaitFor(
            [] {
                for (const auto& request : Site::Server().Requests()) {
                    if (request.path.startsWith(kCfgPath.toUtf8())) {
                        return true;
                    }
                }
                return false;
            },
            10000));
        QTest::qWait(1000);
        QCOMPARE(road.view.Row(kConnection), QStringLiteral("Проверка ") + kConnection);

        road.view.ClickChangeKit();
        QVERIFY(road.view.KitChoiceShown());
        Site::Reset();
        QElapsedTimer clock;
        clock.start();
        road.view.Click("startCheckingButton");
        QVERIFY2(QTest::qWaitFor([&] { return road.view.InfoText() == kReady; }, 20000),
                 qPrintable(road.view.Rows().join(" | ")));
        qInfo("the new check was ready %lld ms after it started", clock.elapsed());
        QCOMPARE(road.view.Row(kConnection), QStringLiteral("Нашли ") + kConnection);
    }

    // The same for a root certificate that the check looks up and that never comes: the look-up
    // ends with the check, and an earlier check's late report does not count for the next.
    void changeKitEndsAStalledCertificateLookUp() {
        Mac mac;
        QVERIFY(mac.Ok());
        const QString cert = QStringLiteral("/certs/sorvane-root-ca.der");
        Site::Server().SetStall(cert);
        Road road(Kit::kRutokenPlugin);
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const auto& request : Site::Server().Requests())
                    if (request.path == cert.toUtf8())
                        return true;
                return false;
            },
            20000));
        QTest::qWait(500);
        QCOMPARE(road.view.Row(kRootCerts), QStringLiteral("Проверка ") + kRootCerts);

        road.view.ClickChangeKit();
        QVERIFY(road.view.KitChoiceShown());
        Site::Reset();
        QVERIFY(mac.TrustSiteRootCerts());
        road.view.Click("startCheckingButton");
        // The roots are trusted now: only this check's own look-up can say so.
        QVERIFY2(QTest::qWaitFor([&] { return road.view.InfoText() == kReady; }, 20000),
                 qPrintable(road.view.Rows().join(" | ")));
        QCOMPARE(road.view.Row(kRootCerts), QStringLiteral("Нашли ") + kRootCerts);
    }

    // A root certificate that trickles in (20 bytes a second: never a stall, yet minutes for a
    // certificate) ends at the deadline of its download, here shortened: the check reports it
    // not in place and offers the configuration; in the configuration the certificate step
    // fails, and a waiting "Изменить" then returns to the kit choice.
    void trickledRootCertificate() {
        Mac mac;
        QVERIFY(mac.Ok());
        struct Deadline {
            Deadline() { qputenv("SORVANE_CERT_DEADLINE_MS", "2000"); }
            ~Deadline() { qunsetenv("SORVANE_CERT_DEADLINE_MS"); }
        } deadline;
        Test::HttpResponse trickle;
        trickle.bytesPerSecond = 20;
        for (const char* name : {"sorvane-root-ca.der", "sorvane-root-ca-2.der"}) {
            const QString path = QStringLiteral("/certs/") + QLatin1String(name);
            trickle.file = Site::Dir() + path;
            QVERIFY(QFileInfo(trickle.file).size() > 20 * 20);  // longer than the bounds below
            Site::Server().SetResponse(path, trickle);
        }
        const QString exceeded =
            QStringLiteral("[ERROR] operator(): failed: download deadline exceeded");
        int mark = Test::LogLines().size();
        QElapsedTimer clock;
        clock.start();
        Road road(Kit::kRutokenPlugin);
        QVERIFY2(QTest::qWaitFor([&] { return road.view.InfoText() == kReady; }, 15000),
                 qPrintable(road.view.Rows().join(" | ")));
        qInfo("the check was ready after %lld ms", clock.elapsed());
        QCOMPARE(road.view.Row(kRootCerts), QStringLiteral("Не нашли ") + kRootCerts);
        QVERIFY(Test::LogMessagesSince(mark).contains(exceeded));

        mark = Test::LogLines().size();
        road.view.Click("startConfigureButton");
        QTRY_COMPARE_WITH_TIMEOUT(road.view.Row(kRtPlugin),
                                  QStringLiteral("Установили ") + kRtPlugin, 30000);
        road.view.ClickChangeKit();
        QCOMPARE(road.view.WarningText(),
                 QStringLiteral("После завершения текущей операции вы сможете выбрать новый\n"
                                "криптопровайдер"));
        QVERIFY(!road.view.KitChoiceShown());
        clock.restart();
        QVERIFY(QTest::qWaitFor([&] { return road.view.KitChoiceShown(); }, 15000));
        qInfo("the kit choice showed %lld ms after \"Изменить\"", clock.elapsed());
        QVERIFY(!road.Screen()->GetIsConfiguring());
        QVERIFY(WaitWorkerIdle());
        const QStringList lines = Test::LogMessagesSince(mark);
        QVERIFY2(lines.contains(exceeded), qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains(QStringLiteral("[TRACE] InstallRootCerts: unsuccessful")),
                 qPrintable(lines.join('\n')));
        QVERIFY(mac.KeychainNames().join('\n').indexOf(QStringLiteral("Sorvane")) < 0);
    }

    // "Изменить" while the packages are being checked: the old batch still runs and reports;
    // the next check takes only its own rows and result.
    void changeKitWhileChecking() {
        Mac mac;
        auto window = OpenWindow();
        View view(window.get());
        view.SelectKit(Kit::kCryptoProRutoken);
        auto release = std::make_shared<std::atomic<bool>>(false);
        {
            WorkerGate gate;
            view.Click("startCheckingButton");
            Core::GlobalHolder::GetWorker().Post(
                [release] {
                    while (!release->load())
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                },
                false);
        }
        // The configuration is in; its package checks wait behind the hold.
        QTRY_COMPARE_WITH_TIMEOUT(view.Row(kConnection), QStringLiteral("Нашли ") + kConnection,
                                  30000);
        view.ClickChangeKit();
        view.SelectKit(Kit::kRutokenPlugin);
        view.Click("startCheckingButton");
        release->store(true);
        QTRY_COMPARE_WITH_TIMEOUT(view.InfoText(), kReady, 60000);
        QVERIFY(WaitWorkerIdle());
        QTest::qWait(50);
        QCOMPARE(view.Rows(), (QStringList{QStringLiteral("Нашли ") + kConnection,
                                           QStringLiteral("Не нашли ") + kRtPlugin,
                                           QStringLiteral("Не нашли ") + kRootCerts}));
        QCOMPARE(view.ShownButtons(),
                 (QStringList{"restartCheckingButton", "startConfigureButton"}));
    }

    // During a re-check the offer of the previous result stays in sight but does nothing.
    void recheckKeepsTheOfferInert() {
        Mac mac;
        Road road(Kit::kRutokenFull);
        QVERIFY(road.Ready());
        {
            WorkerGate gate;
            road.view.Click("restartCheckingButton");
            QCOMPARE(road.view.ShownButtons(),
                     (QStringList{"restartCheckingButton", "startConfigureButton"}));
            QCOMPARE(road.view.InfoText(), kReady);
            QVERIFY(!road.view.Button("startConfigureButton")->isEnabled());
            QVERIFY(!road.view.Button("restartCheckingButton")->isEnabled());
            road.view.Button("startConfigureButton")->click();
            QVERIFY(!road.Screen()->GetIsConfiguring());
            QTRY_COMPARE(road.view.Row(kConnection), QStringLiteral("Проверка ") + kConnection);
        }
        QTRY_VERIFY_WITH_TIMEOUT(road.view.Button("startConfigureButton")->isEnabled(), 60000);
        QVERIFY(WaitWorkerIdle());
        QCOMPARE(road.view.InfoText(), kReady);
        QVERIFY(mac.Receipts().isEmpty() ||
                !mac.Receipts().contains(QStringLiteral("ru.sorvane.sample.rtdrivers")));
        road.view.Click("startConfigureButton");
        QVERIFY(road.Finished());
        QCOMPARE(road.view.InfoText(), FinalText(Kit::kRutokenFull));
    }

    // Closing during a configuration asks first; "Да" drops the queue and closes, "Нет"
    // gives the worker back as it was.
    void closeDuringConfiguration_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("stoppedBefore");
        QTest::newRow("yes") << QStringLiteral("Да") << false;
        QTest::newRow("no") << QStringLiteral("Нет") << false;
        QTest::newRow("no after stop") << QStringLiteral("Нет") << true;
        // Return answers "Нет", the default; Escape and closing the box keep the window.
        QTest::newRow("return") << QStringLiteral("Return") << false;
        QTest::newRow("escape") << QStringLiteral("Escape") << false;
        QTest::newRow("box closed") << QStringLiteral("close") << false;
    }

    void closeDuringConfiguration() {
        QFETCH(QString, answer);
        QFETCH(bool, stoppedBefore);
        Mac mac;
        Road road(Kit::kRutokenFull);
        QVERIFY(road.Ready());
        QString question;
        {
            WorkerGate gate;
            road.view.Click("startConfigureButton");
            if (stoppedBefore)
                road.view.Click("stopConfigureButton");
            AnswerCloseQuestion(answer, &question);
            road.window->close();
        }
        QCOMPARE(question,
                 QStringLiteral("velmora-installer|Вы действительно хотите закрыть Sorvane?\nПри "
                                "нажатии кнопки \"Да\" установка программного обеспечения будет "
                                "прекращена, а приложение  будет закрыто. Уже установленные "
                                "программы удалены не будут.\nПри нажатии кнопки \"Нет\" "
                                "установка продолжится."));
        if (answer == QStringLiteral("Да")) {
            QVERIFY(!road.window->isVisible());
            QVERIFY(WaitWorkerIdle());
            QVERIFY(!mac.Receipts().contains(QStringLiteral("ru.sorvane.sample.rtdrivers")));
            QVERIFY(!mac.HasApp(QStringLiteral("RutokenPlugin.app")));
            return;
        }
        QVERIFY(road.window->isVisible());
        if (stoppedBefore) {
            // Still stopped, as the screen says: nothing starts until "Возобновить".
            QVERIFY(Core::GlobalHolder::GetWorker().IsPause());
            QCOMPARE(road.view.ShownButtons(), QStringList{"continueConfigureButton"});
            QTest::qWait(1000);
            QCOMPARE(road.view.Row(kRtDrivers), kRtDrivers);
            road.view.Click("continueConfigureButton");
        }
        QVERIFY(road.Finished());
        QCOMPARE(road.view.InfoText(), FinalText(Kit::kRutokenFull));
        QVERIFY(mac.Receipts().contains(QStringLiteral("ru.sorvane.sample.rtdrivers")));
        QVERIFY(mac.HasApp(QStringLiteral("RutokenPlugin.app")));
    }

    void closeOutsideAConfigurationAsksNothing() {
        Mac mac;
        Road road(Kit::kRutokenFull);
        QVERIFY(road.Ready());
        bool asked = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget()) {
                asked = true;
                QApplication::activeModalWidget()->close();
            }
        });
        watch.start(5);
        road.window->close();
        QTest::qWait(100);
        QVERIFY(!asked);
        QVERIFY(!road.window->isVisible());
        QVERIFY(!Core::GlobalHolder::GetWorker().IsPause());
    }
};

SORVANE_WORKFLOW_TEST_MAIN(WorkflowFaults)
#include "tst_workflow_faults.moc"
