/*
 * Drives a StepProgressWidget through strings of next and back actions and checks how its two
 * steps and the connector between them look. The widget is inspected from outside: helpers find
 * its labels by title text, by a shared frame or by pixmap size, and the tests compare them with
 * expected sheets and pictures. Each data row encodes the expected looks as one letter per step,
 * which IconOf and the sheet comparison translate. The last test reads the widget's static icon
 * table directly.
 */
#include <QLabel>
#include <QtTest>

#include "branch/step_progress_widget.h"
#include "branch_test_support.h"

using Sorvane::Branch::StepProgressWidget;
using namespace Sorvane::Branch::Testing;

namespace {

const QString kRegular =
    "font-family: Ubuntu;font-size: 14px;font-weight: 400;line-height: 20px;letter-spacing: "
    "0px;text-align: left;color: #1D3F66;";
// Sheets are compared as exact strings, so the absence of a final semicolon matters here, as does
// the one that closes kRegular.
const QString kFocus =
    "font-family: Ubuntu;font-size: 14px;font-weight: 500;line-height: 20px;letter-spacing: "
    "0px;text-align: left;color: #072D57";

// 'd' still ahead, 'f' current, 's' done.
QString IconOf(QChar state) {
    return state == 'f'   ? ":/branch/icons/focus-step.png"
           : state == 's' ? ":/branch/icons/success-step.png"
                          : ":/branch/icons/default-step.png";
}

QLabel* TitleLabel(const StepProgressWidget& w, const QString& text) {
    for (QLabel* label : w.findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

// The icon label beside a title: the other label of the step's frame.
QLabel* IconLabel(const QLabel* title) {
    // Relies on the frame holding just two labels: with a third, the first one found that is not
    // the title would be returned. The title must not be null.
    for (QLabel* label : title->parentWidget()->findChildren<QLabel*>()) {
        if (label != title) {
            return label;
        }
    }
    return nullptr;
}

QList<QLabel*> Connectors(const StepProgressWidget& w) {
    QList<QLabel*> lines;
    for (QLabel* label : w.findChildren<QLabel*>()) {
        // Size tells connectors from the 20x20 step icons; a label without a pixmap yields a null
        // one of size 0x0 and is skipped. Hidden connectors are returned too, so the caller
        // filters by visibility.
        if (label->pixmap(Qt::ReturnByValue).size() == QSize(131, 60)) {
            lines.append(label);
        }
    }
    return lines;
}

}  // namespace

class TestStepProgressWidget : public QObject {
    Q_OBJECT

private slots:
    void looksFollowTheWorkflow_data() {
        QTest::addColumn<QString>("actions");  // n = onNextStep, f = onFirstStep
        QTest::addColumn<QString>("states");   // step 1, step 2
        QTest::newRow("fresh") << ""
                               << "fd";
        QTest::newRow("on to the configuration") << "n"
                                                 << "sf";
        QTest::newRow("both done") << "nn"
                                   << "ss";
        // Extra next actions must saturate: the third to fifth calls leave both steps done.
        QTest::newRow("more steps than there are") << "nnnnn"
                                                   << "ss";
        QTest::newRow("back to the start after both done") << "nnf"
                                                           << "fd";
        QTest::newRow("back from the second step") << "nf"
                                                   << "fd";
        QTest::newRow("back, then on again") << "nnfn"
                                             << "sf";
    }
    void looksFollowTheWorkflow() {
        QFETCH(QString, actions);
        QFETCH(QString, states);
        StepProgressWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (QChar action : actions) {
            action == 'n' ? w.onNextStep() : w.onFirstStep();
        }
        const QString titles[] = {"Проверка ПК", "Настройка ПК"};
        for (int i = 0; i < 2; ++i) {
            QLabel* title = TitleLabel(w, titles[i]);
            QVERIFY2(title != nullptr, qPrintable(titles[i]));
            // Steps done and steps ahead share the regular sheet, so only their icons tell them
            // apart.
            QCOMPARE(title->styleSheet(), states[i] == 'f' ? kFocus : kRegular);
            QVERIFY(ShowsIcon(IconLabel(title), IconOf(states[i]), QSize(20, 20)));
        }
        // One connector, between the steps, showing the done picture once step 1 is done.
        QList<QLabel*> visible;
        for (QLabel* line : Connectors(w)) {
            if (line->isVisible()) {
                visible.append(line);
            }
        }
        // Checked first because visible[0] below needs an element.
        QCOMPARE(visible.size(), 1);
        const QString line =
            states[0] == 's' ? ":/branch/icons/focus-line.png" : ":/branch/icons/default-line.png";
        QVERIFY(ShowsIcon(visible[0], line, QSize(131, 60)));
        QVERIFY(visible[0]->y() > TitleLabel(w, titles[0])->parentWidget()->y());
        QVERIFY(visible[0]->y() < TitleLabel(w, titles[1])->parentWidget()->y());
    }

    void tableHasOnePicturePerState() {
        const auto& table = StepProgressWidget::stepStateIcon_;
        // With the size pinned to three, the lookups below cover the whole table.
        QCOMPARE(table.size(), size_t(3));
        QCOMPARE(table.at(StepProgressWidget::StepState::kDefault),
                 std::string(":/branch/icons/default-step.png"));
        QCOMPARE(table.at(StepProgressWidget::StepState::kFocus),
                 std::string(":/branch/icons/focus-step.png"));
        QCOMPARE(table.at(StepProgressWidget::StepState::kSuccess),
                 std::string(":/branch/icons/success-step.png"));
    }
};

QTEST_MAIN(TestStepProgressWidget)
#include "tst_step_progress_widget.moc"
