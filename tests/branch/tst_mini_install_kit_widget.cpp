#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "branch/mini_install_kit_widget.h"

using Sorvane::Branch::MiniInstallKitWidget;

namespace {

const QString kRowTitle = "font-family: Ubuntu;font-size: 12px;font-weight: 400;color: #072D57";

QLabel* Label(const QString& text) {
    return new QLabel(text);
}

QFrame* RowOf(QWidget* label) {
    return qobject_cast<QFrame*>(label->parentWidget());
}

}  // namespace

class TestMiniInstallKitWidget : public QObject {
    Q_OBJECT

private slots:
    void kitRowShownOnlyWhenFilled_data() {
        QTest::addColumn<bool>("withKit");
        QTest::newRow("kit without drivers") << false;
        QTest::newRow("kit with drivers") << true;
    }
    void kitRowShownOnlyWhenFilled() {
        QFETCH(bool, withKit);
        MiniInstallKitWidget card;
        QLabel* header = Label("Крипто ПРО CSP");
        card.SetHeader(header);
        QLabel* kitTitle = Label("+ Драйверы Рутокен");
        QLabel* kitIcon = Label(QString());
        if (withKit) {
            card.SetInstallKit(kitIcon, kitTitle);
        }
        QLabel* browserIcon = Label(QString());
        QLabel* browserTitle = Label("Google Chrome");
        card.SetBrowser(browserIcon, browserTitle);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));

        QVERIFY(card.isAncestorOf(header) && card.isAncestorOf(browserTitle));
        QCOMPARE(browserTitle->styleSheet(), kRowTitle);
        QCOMPARE(RowOf(browserIcon), RowOf(browserTitle));
        QVERIFY(browserIcon->x() < browserTitle->x());
        QFrame* headerRow = RowOf(header);
        QFrame* browserRow = RowOf(browserTitle);
        auto* button = card.findChild<QPushButton*>();
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QString("Изменить"));
        QCOMPARE(button->size(), QSize(80, 30));
        QVERIFY(browserRow->geometry().bottom() < button->parentWidget()->y());

        if (withKit) {
            QFrame* kitRow = RowOf(kitTitle);
            QVERIFY(kitRow->isVisible());
            QCOMPARE(kitTitle->styleSheet(), kRowTitle);
            QVERIFY(headerRow->geometry().bottom() < kitRow->y());
            QVERIFY(kitRow->geometry().bottom() < browserRow->y());
        } else {
            delete kitIcon;
            delete kitTitle;
            // The empty kit row takes no space: the browser row follows the header at once.
            QCOMPARE(browserRow->y(), headerRow->geometry().bottom() + 1 + 9);
            int hiddenRows = 0;
            for (QFrame* frame : card.findChildren<QFrame*>()) {
                hiddenRows += frame->isHidden() ? 1 : 0;
            }
            QCOMPARE(hiddenRows, 1);
        }
    }

    void everyClickAsksForAChangeUnlessDisabled() {
        MiniInstallKitWidget card;
        card.SetHeader(Label("Рутокен"));
        card.SetBrowser(Label(QString()), Label(QString()));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        auto* button = card.findChild<QPushButton*>();
        QSignalSpy spy(&card, &MiniInstallKitWidget::ChangeKitButtonClicked);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(spy.count(), 3);
        card.SetButtonDisable(true);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(spy.count(), 3);
        card.SetButtonDisable(false);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(spy.count(), 4);
    }
};

QTEST_MAIN(TestMiniInstallKitWidget)
#include "tst_mini_install_kit_widget.moc"
