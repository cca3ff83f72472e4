// The assistant's road through the real window, bridge and engine: the opened window, a
// check and a configuration per kit on a fresh simulated Mac, a machine that has everything,
// and pictures of every state of the workflow screen.
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

#include "branch/check_pc_screen.h"
#include "branch/kit_selection_widget.h"
#include "branch/mini_install_kit_widget.h"
#include "core/global_holder.h"
#include "tests/branch/workflow_main.h"
#include "tests/support/privilege.h"

using namespace Sorvane;
using namespace Sorvane::Branch::Testing;
using Kit = Core::InstallKitType;

namespace {

const QString kConnection = QStringLiteral("Соединение с интернетом");
const QString kRootCerts = QStringLiteral("Корневые сертификаты");
const QString kReady = QStringLiteral("Компьютер готов к настройке рабочего места");

QStringList Uploads(const QString& containing) {
    QStringList lines;
    for (const auto& request : Site::Server().Requests()) {
        if (request.method == "PUT" && request.path == kLogPath.toUtf8()) {
            const QString line = QString::fromUtf8(request.body);
            if (line.contains(containing))
                lines << line;
        }
    }
    return lines;
}

int CountContaining(const QStringList& lines, const QString& text) {
    int n = 0;
    for (const QString& line : lines)
        n += line.contains(text) ? 1 : 0;
    return n;
}

}  // namespace

class WorkflowRoads : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(WaitWorkerIdle());
        Site::Reset();
    }

    void opensOnTheKitChoice() {
        Mac mac;
        QVERIFY(mac.Ok());
        const int mark = Test::LogLines().size();
        auto window = OpenWindow();
        QVERIFY(window);
        View view(window.get());

        QCOMPARE(window->windowTitle(), QStringLiteral("Sorvane"));
        QCOMPARE(window->size(), QSize(800, 610));
        QCOMPARE(window->minimumSize(), QSize(800, 610));
        QCOMPARE(window->maximumSize(), QSize(800, 610));
        QCOMPARE(view.ShownButtons(), QStringList{"startCheckingButton"});
        QVERIFY(view.KitChoiceShown());
        QVERIFY(!view.Shown("messagePopupFrame"));
        QCOMPARE(view.StepsDone(), 0);
        // Two https-capable browsers of the table; Safari gets no button.
        QCOMPARE(view.BrowserTitles(),
                 (QStringList{QStringLiteral("Google Chrome"), QStringLiteral("Mozilla Firefox")}));

        // The server addresses come from the local override, with the fixed paths.
        QCOMPARE(QString::fromStdString(Core::GlobalHolder::CfgJsonUrl()), Site::Base() + kCfgPath);
        QCOMPARE(QString::fromStdString(Core::GlobalHolder::LogsSendingUrl()),
                 Site::Base() + kLogPath);

        // The start line: in the file, and uploaded since sending is on by then.
        const QString adminFlag =
            Core::GlobalHolder::AdminRigths() ? QStringLiteral("true") : QStringLiteral("false");
        const QStringList lines = Test::LogMessagesSince(mark);
        QStringList startLines;
        for (const QString& line : lines)
            if (line.startsWith(
                    QStringLiteral("[INFO] App: \"velmora-installer\" Version: \"1.0.2\"")))
                startLines << line;
        QCOMPARE(startLines.size(), 1);
        QVERIFY(startLines[0].contains(QStringLiteral(" Username: \"")));
        QVERIFY(startLines[0].endsWith(QStringLiteral(" AdminPrivileges: \"") + adminFlag +
                                       QStringLiteral("\"")));
        QTRY_COMPARE_WITH_TIMEOUT(Uploads(QStringLiteral("App: \"velmora-installer\"")).size(), 1,
                                  20000);
        const QString uploaded = Uploads(QStringLiteral("App: \"velmora-installer\""))[0];
        QVERIFY(uploaded.contains(QStringLiteral("[workflow-test-run] [workflow-test-machine] ")));
        QVERIFY(uploaded.endsWith(startLines[0].mid(QStringLiteral("[INFO] ").size())));
    }

    // A check with nothing installed, the configuration, and what it leaves on the Mac.
    // The window's tree is built in place: no widget is moved to another parent after it is
    // made, and none is styled or laid out before the window shows.
    void windowTreeIsBuiltInPlace() {
        Mac mac;
        QVERIFY(mac.Ok());
        // Every widget gets one ParentChange while it is constructed; a second one is a move.
        struct Moves : QObject {
            QHash<QObject*, int> seen;
            QStringList moved;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::ParentChange && watched->isWidgetType() &&
                    ++seen[watched] == 2) {
                    moved << QString::fromLatin1(watched->metaObject()->className()) + " " +
                                 watched->objectName();
                }
                return false;
            }
        } moves;
        qApp->installEventFilter(&moves);
        const Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        auto window = QDependent::MainWindow::Create(nullptr, flags);
        QVERIFY(window);
        QVERIFY(window->Init());
        qApp->removeEventFilter(&moves);
        QCOMPARE(moves.moved.join(","), QString());
        QStringList early;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->testAttribute(Qt::WA_WState_Polished)) {
                early << QString::fromLatin1(w->metaObject()->className()) + " " + w->objectName();
            }
        }
        QCOMPARE(early.join(","), QString());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        View view(window.get());
        QVERIFY(view.KitChoiceShown());
        QCOMPARE(view.ShownButtons(), QStringList{"startCheckingButton"});
    }

    void wholeRoad_data() {
        QTest::addColumn<Kit>("kit");
        QTest::addColumn<bool>("cardShowsKitRow");
        QTest::newRow("0 crypto-provider alone") << Kit::kCryptoPro << false;
        QTest::newRow("1 crypto-provider + Rutoken") << Kit::kCryptoProRutoken << true;
        QTest::newRow("2 crypto-provider + JaCarta") << Kit::kCryptoProJacarta << true;
        QTest::newRow("3 Rutoken full") << Kit::kRutokenFull << true;
        QTest::newRow("4 Rutoken plug-in") << Kit::kRutokenPlugin << false;
        QTest::newRow("5 JaCarta full") << Kit::kJacartaFull << true;
        QTest::newRow("6 JaCarta web") << Kit::kJacartaWeb << false;
    }

    void wholeRoad() {
        QFETCH(Kit, kit);
        QFETCH(bool, cardShowsKitRow);
        Mac mac;
        QVERIFY(mac.Ok());
        auto window = OpenWindow();
        QVERIFY(window);
        View view(window.get());
        view.SelectKit(kit);
        QVERIFY(view.ClickBrowser(QStringLiteral("Google Chrome")));
        const QStringList pkgs = KitPackages(kit);
        const int mark = Test::LogLines().size();

        view.Click("startCheckingButton");
        QTRY_COMPARE_WITH_TIMEOUT(view.InfoText(), kReady, 60000);
        QStringList checked{QStringLiteral("Нашли ") + kConnection};
        for (const QString& pkg : pkgs)
            checked << QStringLiteral("Не нашли ") + pkg;
        checked << QStringLiteral("Не нашли ") + kRootCerts;
        QCOMPARE(view.Rows(), checked);
        QCOMPARE(view.ShownButtons(),
                 (QStringList{"restartCheckingButton", "startConfigureButton"}));
        QCOMPARE(view.StepsDone(), 0);
        // The card: the cell's title, the sub-choice only for kits with drivers, the browser.
        const QStringList card = view.CardTexts();
        QVERIFY2(card.contains(QStringLiteral("Google Chrome")), qPrintable(card.join('|')));
        const bool kitRow = card.contains(QStringLiteral("+ Драйверы Рутокен")) ||
                            card.contains(QStringLiteral("+ Единый Клиент Jacarta"));
        QCOMPARE(kitRow, cardShowsKitRow);

        view.Click("startConfigureButton");
        QCOMPARE(view.Title(), QStringLiteral("Шаг 2/2: Настройка ПК"));
        QCOMPARE(view.StepsDone(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(view.Shown("finishConfigureButton"), 120000);
        QCOMPARE(view.InfoText(), FinalText(kit));
        QCOMPARE(view.ShownButtons(), QStringList{"finishConfigureButton"});
        QCOMPARE(view.StepsDone(), 2);
        QVERIFY(!window->findChild<Branch::CheckPCScreen*>()->GetIsConfiguring());
        QTRY_COMPARE_WITH_TIMEOUT(view.Row(kRootCerts), QStringLiteral("Установили ") + kRootCerts,
                                  60000);
        QStringList configured{QStringLiteral("Нашли ") + kConnection};
        for (const QString& pkg : pkgs)
            configured << QStringLiteral("Установили ") + pkg;
        configured << QStringLiteral("Установили ") + kRootCerts;
        QCOMPARE(view.Rows(), configured);

        // What the configuration left in the simulated Mac.
        const QStringList receipts = mac.Receipts();
        for (const QString& pkg : pkgs) {
            const QString what = ReceiptOf(pkg);
            if (what.endsWith(QStringLiteral(".app")))
                QVERIFY2(mac.HasApp(what), qPrintable(what));
            else
                QVERIFY2(receipts.contains(what), qPrintable(what));
        }
        const QString keychain = mac.KeychainNames().join('\n');
        QVERIFY2(keychain.contains(QStringLiteral("Sorvane Sample Root CA")), qPrintable(keychain));
        QVERIFY(keychain.contains(QStringLiteral("Sorvane Sample Root CA 2")));
        if (pkgs.contains(QStringLiteral("КриптоПро CSP")))
            QVERIFY(QFileInfo::exists(mac.Root() + QStringLiteral("/opt/cprocsp/sbin/cpconfig")));
        // Put in place by root for a program that is not root.
        QVERIFY(Test::Dropped());
        QCOMPARE(::getuid(), Test::UserUid());
        QStringList roots{QStringLiteral("Library/Keychains/System.keychain"),
                          QStringLiteral("var/db/standin/trust/admin")};
        if (!receipts.isEmpty())
            roots << QStringLiteral("var/db/receipts/receipts.db");
        for (const QString& pkg : pkgs) {
            if (ReceiptOf(pkg).endsWith(QStringLiteral(".app")))
                roots << QStringLiteral("Applications/") + ReceiptOf(pkg) +
                             QStringLiteral("/Contents/Info.plist");
        }
        for (const QString& path : roots)
            QVERIFY2(QFileInfo(mac.Root() + QLatin1Char('/') + path).ownerId() == 0,
                     qPrintable(path));

        // The run's step lines, in the file and at the log server.
        const QStringList lines = Test::LogMessagesSince(mark);
        QCOMPARE(CountContaining(lines, QStringLiteral("CheckingPackage: start")), pkgs.size());
        QCOMPARE(
            CountContaining(lines, QStringLiteral("InstallingAndConfiguringPackages: successful")),
            pkgs.size());
        QTRY_COMPARE_WITH_TIMEOUT(
            Uploads(QStringLiteral("InstallingAndConfiguringPackages: successful")).size(),
            pkgs.size(), 20000);
    }

    void installedMachineGoesStraightToFinished_data() {
        QTest::addColumn<Kit>("kit");
        QTest::newRow("crypto-provider + JaCarta") << Kit::kCryptoProJacarta;
        QTest::newRow("Rutoken full") << Kit::kRutokenFull;
        QTest::newRow("JaCarta web") << Kit::kJacartaWeb;
    }

    void installedMachineGoesStraightToFinished() {
        QFETCH(Kit, kit);
        Mac mac(/*installed=*/true);
        QVERIFY(mac.Ok());
        QVERIFY(mac.TrustSiteRootCerts());
        QVERIFY(mac.RecordTrustedSites());
        auto window = OpenWindow();
        View view(window.get());
        view.SelectKit(kit);
        bool offeredConfiguration = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            offeredConfiguration = offeredConfiguration || view.Shown("startConfigureButton");
        });
        watch.start(1);

        view.Click("startCheckingButton");
        QTRY_VERIFY_WITH_TIMEOUT(view.Shown("finishConfigureButton"), 60000);
        watch.stop();
        QVERIFY(!offeredConfiguration);
        QCOMPARE(view.InfoText(), FinalText(kit));
        QCOMPARE(view.ShownButtons(), QStringList{"finishConfigureButton"});
        QCOMPARE(view.StepsDone(), 2);
        QStringList rows{QStringLiteral("Нашли ") + kConnection};
        for (const QString& pkg : KitPackages(kit))
            rows << QStringLiteral("Нашли ") + pkg;
        rows << QStringLiteral("Нашли ") + kRootCerts;
        QCOMPARE(view.Rows(), rows);

        // "Изменить" from Finished goes back to the choice, which keeps the kit chosen.
        view.ClickChangeKit();
        QVERIFY(view.KitChoiceShown());
        QCOMPARE(view.StepsDone(), 0);
        QVERIFY(view.Title().contains(QStringLiteral("Шаг 1/2: Проверка ПК")));
        QCOMPARE(window->findChild<Branch::KitSelectionWidget*>()->GetInstallKit(), kit);
    }

    // Packages put in place by hand are not a configured machine: the root certificates
    // are missing (or not trusted as asked), so the check offers the configuration, which
    // then adds the certificates and installs nothing.
    void packagesInPlaceWithoutCertificates_data() {
        QTest::addColumn<QString>("trust");
        QTest::newRow("not in the keychain") << QString();
        QTest::newRow("in the keychain, trust denied") << QStringLiteral("deny");
        QTest::newRow("trusted as an intermediate") << QStringLiteral("trustAsRoot");
    }

    void packagesInPlaceWithoutCertificates() {
        QFETCH(QString, trust);
        Mac mac(/*installed=*/true);
        QVERIFY(mac.Ok());
        if (!trust.isEmpty())
            QVERIFY(mac.TrustSiteRootCerts(trust));
        const Kit kit = Kit::kRutokenFull;
        auto window = OpenWindow();
        View view(window.get());
        view.SelectKit(kit);
        bool saidConfigured = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout,
                [&] { saidConfigured = saidConfigured || view.InfoText() == FinalText(kit); });
        watch.start(1);

        view.Click("startCheckingButton");
        QTRY_COMPARE_WITH_TIMEOUT(view.InfoText(), kReady, 60000);
        QVERIFY(!saidConfigured);
        QCOMPARE(view.ShownButtons(),
                 (QStringList{"restartCheckingButton", "startConfigureButton"}));
        QCOMPARE(view.StepsDone(), 0);
        QStringList rows{QStringLiteral("Нашли ") + kConnection};
        for (const QString& pkg : KitPackages(kit))
            rows << QStringLiteral("Нашли ") + pkg;
        rows << QStringLiteral("Не нашли ") + kRootCerts;
        QCOMPARE(view.Rows(), rows);

        Site::Server().ClearRequests();
        view.Click("startConfigureButton");
        QTRY_VERIFY_WITH_TIMEOUT(view.Shown("finishConfigureButton"), 120000);
        watch.stop();
        QCOMPARE(view.InfoText(), FinalText(kit));
        rows = QStringList{QStringLiteral("Нашли ") + kConnection};
        for (const QString& pkg : KitPackages(kit))
            rows << QStringLiteral("Нашли ") + pkg;
        rows << QStringLiteral("Установили ") + kRootCerts;
        QCOMPARE(view.Rows(), rows);
        // Both roots, once each, trusted as roots by the administrator.
        const QStringList keychain = mac.KeychainNames();
        QCOMPARE(keychain.size(), 2);
        for (const QString& line : keychain)
            QVERIFY2(line.startsWith(QStringLiteral("trustRoot\tadmin\t")), qPrintable(line));
        // Nothing of the packages was downloaded again.
        for (const auto& request : Site::Server().Requests())
            QVERIFY2(!request.path.startsWith("/packages/"), request.path.constData());

        // A check now finds the machine configured.
        view.ClickChangeKit();
        view.Click("startCheckingButton");
        QTRY_VERIFY_WITH_TIMEOUT(view.Shown("finishConfigureButton"), 60000);
        QCOMPARE(view.InfoText(), FinalText(kit));
        QCOMPARE(view.Row(kRootCerts), QStringLiteral("Нашли ") + kRootCerts);
    }

    void finishButtonEndsTheEventLoop() {
        Mac mac(/*installed=*/true);
        QVERIFY(mac.TrustSiteRootCerts());
        QVERIFY(mac.RecordTrustedSites());
        auto window = OpenWindow();
        View view(window.get());
        view.Click("startCheckingButton");
        QTRY_VERIFY_WITH_TIMEOUT(view.Shown("finishConfigureButton"), 60000);
        QEventLoop loop;
        QTimer::singleShot(0, [&] { view.Click("finishConfigureButton"); });
        QTimer::singleShot(20000, &loop, [&] { loop.exit(7); });
        QCOMPARE(loop.exec(), 0);
    }

    // One picture per state of the workflow screen, for a person to look at.
    void screenshotsOfEveryState() {
        const QString out =
            qEnvironmentVariable("SORVANE_BINARY_DIR") + QStringLiteral("/screenshots");
        {
            // The build folder is root's, maybe below a folder only root enters.
            Test::AsRoot root;
            QVERIFY(QDir().mkpath(out));
        }
        // Qt's default style on Linux paints the link buttons' transparent background black;
        // the classic style shows them as on the target platform, as plain blue text.
        QApplication::setStyle(QStringLiteral("Windows"));
        // Each picture as the user sees it: the event loop has run the pending layout passes
        // (a cell that opens moves the cells below it only then), nothing is drawn over
        // anything else, and the card shows the browser that the start-up preselected.
        View* shown = nullptr;
        auto shoot = [&](const QString& name) {
            QTest::qWait(100);
            const QStringList overlaps = shown->Overlaps();
            QVERIFY2(overlaps.isEmpty(),
                     qPrintable(name + QStringLiteral(": ") + overlaps.join(QStringLiteral("; "))));
            if (shown->Screen()->findChild<Branch::MiniInstallKitWidget*>())
                QVERIFY2(shown->CardTexts().contains(QStringLiteral("Google Chrome")),
                         qPrintable(shown->CardTexts().join(QLatin1Char('|'))));
            const QPixmap picture = window_->grab();
            Test::AsRoot root;
            QVERIFY(picture.save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
        };
        Mac mac;
        QVERIFY(mac.Ok());
        auto window = OpenWindow();
        window_ = window.get();
        View view(window.get());
        shown = &view;
        view.SelectKit(Kit::kRutokenFull);
        shoot(QStringLiteral("01-choosing"));

        // No connection: the configuration server answers with an error.
        Site::Server().SetStatus(kCfgPath, 503);
        view.Click("startCheckingButton");
        QTRY_COMPARE_WITH_TIMEOUT(view.WarningText(),
                                  QStringLiteral("Установите соединение с Интернетом и запустите "
                                                 "проверку заново"),
                                  30000);
        shoot(QStringLiteral("03-no-connection"));
        view.ClickChangeKit();
        Site::Reset();

        {
            // Connecting: the configuration download waits behind a held worker; a second
            // hold behind it keeps the package checks from starting.
            WorkerGate gate;
            view.Click("startCheckingButton");
            auto release = std::make_shared<std::atomic<bool>>(false);
            Core::GlobalHolder::GetWorker().Post(
                [release] {
                    while (!release->load())
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                },
                false);
            QCOMPARE(view.Row(kConnection), QStringLiteral("Проверка ") + kConnection);
            shoot(QStringLiteral("02-connecting"));
            gate.Open();
            QTRY_COMPARE_WITH_TIMEOUT(view.Row(kConnection), QStringLiteral("Нашли ") + kConnection,
                                      30000);
            shoot(QStringLiteral("04-checking"));
            release->store(true);
        }
        QTRY_COMPARE_WITH_TIMEOUT(view.InfoText(), kReady, 60000);
        shoot(QStringLiteral("05-ready-to-configure"));

        {
            WorkerGate gate;
            view.Click("startConfigureButton");
            shoot(QStringLiteral("06-configuring"));
            view.Click("stopConfigureButton");
            shoot(QStringLiteral("07-paused"));
            view.Click("continueConfigureButton");
        }
        QTRY_VERIFY_WITH_TIMEOUT(view.Shown("finishConfigureButton"), 120000);
        QTRY_COMPARE_WITH_TIMEOUT(view.Row(kRootCerts), QStringLiteral("Установили ") + kRootCerts,
                                  60000);
        shoot(QStringLiteral("09-finished"));

        // Change pending: a second kit, held in the middle of its configuration.
        view.ClickChangeKit();
        view.SelectKit(Kit::kJacartaFull);
        view.Click("startCheckingButton");
        QTRY_COMPARE_WITH_TIMEOUT(view.InfoText(), kReady, 60000);
        {
            WorkerGate gate;
            view.Click("startConfigureButton");
            view.ClickChangeKit();
            QVERIFY(!view.KitChoiceShown());
            shoot(QStringLiteral("08-change-pending"));
        }
        // Nothing was running when the change was asked for: the second press goes back.
        view.ClickChangeKit();
        QVERIFY(view.KitChoiceShown());
        window_ = nullptr;
    }

private:
    QWidget* window_ = nullptr;
};

SORVANE_WORKFLOW_TEST_MAIN(WorkflowRoads)
#include "tst_workflow_roads.moc"
