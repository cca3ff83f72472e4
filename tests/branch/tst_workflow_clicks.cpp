// Double clicks on the workflow screen's button row, through the real window, bridge and
// engine: a button that appears where the pointer is ignores presses for the double-click
// interval, so the second click of a double click never runs what the user has not seen.
#include <QSignalSpy>

#include "branch/check_pc_screen.h"
#include "branch/click_guard.h"
#include "branch/kit_selection_widget.h"
#include "core/global_holder.h"
#include "core/worker.h"
#include "tests/branch/workflow_main.h"

using namespace Sorvane;
using namespace Sorvane::Branch::Testing;
using Kit = Core::InstallKitType;

namespace {

const QString kReady = QStringLiteral("Компьютер готов к настройке рабочего места");
// Generous, so that a loaded machine still presses within it.
constexpr int kInterval = 2000;

// What is at `place` once the window has been laid out again, as it has by the time a
// person's second click comes.
QWidget* ShownAt(QWidget* window, QPoint place) {
    QTest::qWait(20);
    return window->childAt(place);
}

// A press and release at `place` (window coordinates) on whatever is shown there.
void ClickAt(QWidget* window, QPoint place) {
    QWidget* target = window->childAt(place);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window, place));
}

// The button that `widget` is part of, or null.
QPushButton* ButtonOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* button = qobject_cast<QPushButton*>(w))
            return button;
    }
    return nullptr;
}

}  // namespace

class WorkflowClicks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setDoubleClickInterval(kInterval); }

    void init() {
        QVERIFY(WaitWorkerIdle());
        Site::Reset();
    }

    // "Запустить проверку " gives way to "Перейти к настройке " (something is missing) or to
    // "Завершить настройку" (the machine is configured), both at its place.
    void secondClickOnTheCheckResult_data() {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("appearing");
        QTest::newRow("ready to configure") << false << "startConfigureButton";
        QTest::newRow("finished") << true << "finishConfigureButton";
    }

    void secondClickOnTheCheckResult() {
        QFETCH(bool, configured);
        QFETCH(QString, appearing);
        Mac mac(configured);
        QVERIFY(mac.Ok());
        if (configured)
            QVERIFY(mac.TrustSiteRootCerts());
        auto window = OpenWindow();
        View view(window.get());
        view.SelectKit(Kit::kRutokenPlugin);
        QPushButton* start = view.Button("startCheckingButton");
        const QPoint place = start->mapTo(window.get(), start->rect().center());
        QPushButton* next = view.Button(appearing.toLatin1().constData());
        QSignalSpy nextClicked(next, &QPushButton::clicked);

        view.Click("startCheckingButton");
        QTRY_VERIFY_WITH_TIMEOUT(next->isVisible(), 60000);
        QCOMPARE(ShownAt(window.get(), place), static_cast<QWidget*>(next));
        ClickAt(window.get(), place);
        QCOMPARE(nextClicked.count(), 0);
        QVERIFY(!view.Screen()->GetIsConfiguring());
        QVERIFY(next->isVisible());

        // Once the interval is over the button works.
        QTRY_VERIFY_WITH_TIMEOUT(Branch::ClickGuard::TakesClicks(next), kInterval + 5000);
        if (configured)
            return;  // its click ends the program; the roads test that
        ClickAt(window.get(), place);
        QCOMPARE(nextClicked.count(), 1);
        QVERIFY(view.Screen()->GetIsConfiguring());
        QVERIFY(view.Shown("stopConfigureButton"));
    }

    // "Изменить" gives way to the kit choice: its tiles, cells and browsers ignore presses for
    // the double-click interval, so the second click keeps the kit the user had.
    void secondClickOnChangeKit() {
        Mac mac;
        QVERIFY(mac.Ok());
        auto window = OpenWindow();
        View view(window.get());
        const Kit kit = Kit::kCryptoProRutoken;
        view.SelectKit(kit);
        view.Click("startCheckingButton");
        QTRY_COMPARE_WITH_TIMEOUT(view.InfoText(), kReady, 60000);
        QPushButton* change = view.ChangeKitButton();
        QVERIFY(change);
        QTRY_VERIFY_WITH_TIMEOUT(Branch::ClickGuard::TakesClicks(change), kInterval + 5000);
        const QPoint place = change->mapTo(window.get(), change->rect().center());
        auto* chooser = window->findChild<Branch::KitSelectionWidget*>();

        ClickAt(window.get(), place);
        QVERIFY(view.KitChoiceShown());
        // What the second click meets is a choice of the kit.
        QWidget* under = ShownAt(window.get(), place);
        QVERIFY(under && chooser->isAncestorOf(under));
        ClickAt(window.get(), place);
        QCOMPARE(chooser->GetInstallKit(), kit);
        QVERIFY(view.KitChoiceShown());

        // Everything of the choice that has just appeared waits, then takes clicks.
        const auto choices = view.Screen()
                                 ->findChild<QWidget*>("installKitSelectionFrame")
                                 ->findChildren<QPushButton*>() +
                             view.Screen()
                                 ->findChild<QWidget*>("browserSelectionFrame")
                                 ->findChildren<QPushButton*>();
        QStringList eager;
        for (QPushButton* button : choices) {
            if (button->isVisible() && Branch::ClickGuard::TakesClicks(button))
                eager << button->objectName() + QLatin1Char('@') +
                             QString::number(button->mapTo(window.get(), QPoint()).x()) +
                             QLatin1Char(',') +
                             QString::number(button->mapTo(window.get(), QPoint()).y());
        }
        QVERIFY2(eager.isEmpty(), qPrintable(eager.join(QLatin1Char(' '))));
        // Once the interval is over the same click chooses what it lands on.
        QPushButton* tile = ButtonOf(under);
        QVERIFY(tile);
        QTRY_VERIFY_WITH_TIMEOUT(Branch::ClickGuard::TakesClicks(tile), kInterval + 5000);
        ClickAt(window.get(), place);
        QVERIFY(chooser->GetInstallKit() != kit);
    }

    // "Перейти к настройке " → "Остановить настройку" → "Возобновить настройку" → "Остановить
    // настройку", each at the place of the one before, and "Завершить настройку" where the
    // stop button was when the configuration ends.
    void secondClickWhileConfiguring() {
        Mac mac;
        auto window = OpenWindow();
        View view(window.get());
        view.SelectKit(Kit::kRutokenPlugin);
        QPushButton* start = view.Button("startCheckingButton");
        const QPoint place = start->mapTo(window.get(), start->rect().center());
        view.Click("startCheckingButton");
        QTRY_COMPARE_WITH_TIMEOUT(view.InfoText(), kReady, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(
            Branch::ClickGuard::TakesClicks(view.Button("startConfigureButton")), kInterval + 5000);
        auto& worker = Core::GlobalHolder::GetWorker();
        {
            WorkerGate gate;
            struct Step {
                const char* clicked;
                const char* appearing;
                bool paused;  // the worker held once the click has been taken
            };
            for (const Step& step :
                 {Step{"startConfigureButton", "stopConfigureButton", false},
                  Step{"stopConfigureButton", "continueConfigureButton", true},
                  Step{"continueConfigureButton", "stopConfigureButton", false}}) {
                QSignalSpy clicked(view.Button(step.clicked), &QPushButton::clicked);
                QSignalSpy appearingClicked(view.Button(step.appearing), &QPushButton::clicked);
                ClickAt(window.get(), place);
                QCOMPARE(clicked.count(), 1);
                QCOMPARE(ShownAt(window.get(), place),
                         static_cast<QWidget*>(view.Button(step.appearing)));
                // The second click of a double click.
                ClickAt(window.get(), place);
                QVERIFY2(appearingClicked.isEmpty(), step.appearing);
                QCOMPARE(view.ShownButtons(), QStringList{QString::fromLatin1(step.appearing)});
                QCOMPARE(worker.IsPause(), step.paused);
                QTRY_VERIFY_WITH_TIMEOUT(
                    Branch::ClickGuard::TakesClicks(view.Button(step.appearing)), kInterval + 5000);
            }
        }
        QSignalSpy finishClicked(view.Button("finishConfigureButton"), &QPushButton::clicked);
        QTRY_VERIFY_WITH_TIMEOUT(view.Shown("finishConfigureButton"), 120000);
        QCOMPARE(ShownAt(window.get(), place),
                 static_cast<QWidget*>(view.Button("finishConfigureButton")));
        ClickAt(window.get(), place);
        QCOMPARE(finishClicked.count(), 0);
        QCOMPARE(view.InfoText(), FinalText(Kit::kRutokenPlugin));
    }
};

SORVANE_WORKFLOW_TEST_MAIN(WorkflowClicks)
#include "tst_workflow_clicks.moc"
