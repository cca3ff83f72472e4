#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "branch/ui_check_pc_screen.h"
#include "tests/support/image_compare.h"

namespace {

const QString kTitle =
    "<html>\n<head/>\n<body>\n<p style=\"line-height: 24px;\">\nШаг 1/2: Проверка "
    "ПК\n</p>\n</body>\n</html>";
const QString kDescription =
    "<html><head/><body><p>Выберите криптопровайдер и браузер, которые будут использованы "
    "при<br/>работе с электронной подписью, и запустите проверку компьютера "
    "</p></body></html>";

}  // namespace

class TestCheckPCScreenForm : public QObject {
    Q_OBJECT

private slots:
    void buildsTheWholeTreeVisible() {
        QWidget screen;
        Ui::CheckPCScreen ui{};
        ui.setupUi(&screen);
        QCOMPARE(screen.objectName(), QString("CheckPCScreen"));
        QCOMPARE(screen.windowTitle(), QString("Form"));
        QCOMPARE(screen.size(), QSize(1448, 610));

        const char* frames[] = {"contentFrame",
                                "headerFrame",
                                "bodyFrame",
                                "bodyWidgetFrame",
                                "installKitSelectionFrame",
                                "browserSelectionFrame",
                                "pkgStatusFrame",
                                "messagePopupFrame",
                                "rightFrame",
                                "miniInstallKitFrame",
                                "bottomFrame",
                                "bottomButtonsFrame"};
        for (const char* name : frames) {
            QVERIFY2(screen.findChild<QFrame*>(name) != nullptr, name);
        }
        const char* layouts[] = {"verticalLayout",
                                 "verticalLayout_2",
                                 "verticalLayout_3",
                                 "horizontalLayout_2",
                                 "bodyWidgetFrameLayout",
                                 "installKitSelectionFrameLayout",
                                 "browserSelectionFrameLayout",
                                 "pkgStatusWidgetLayout",
                                 "messagePopupFrameLayout",
                                 "rightFrameLayout",
                                 "miniInstallKitFrameLayout",
                                 "verticalLayout_5",
                                 "horizontalLayout"};
        for (const char* name : layouts) {
            QVERIFY2(screen.findChild<QLayout*>(name) != nullptr, name);
        }
        QVERIFY(ui.horizontalSpacer != nullptr);
        QCOMPARE(ui.contentFrame->parentWidget(), &screen);
        QCOMPARE(ui.installKitSelectionFrame->parentWidget(), ui.bodyWidgetFrame);
        QCOMPARE(ui.miniInstallKitFrame->parentWidget(), ui.rightFrame);
        QCOMPARE(ui.startCheckingButton->parentWidget(), ui.bottomButtonsFrame);

        QCOMPARE(screen.findChild<QLabel*>("headerTitleLabel")->text(), kTitle);
        QCOMPARE(screen.findChild<QLabel*>("headerDescriptionLabel")->text(), kDescription);
        QCOMPARE(ui.headerTitleLabel->styleSheet(),
                 QString("font-size: 20px;\nfont-weight: 500;\n\ncolor: #072D57"));
        QCOMPARE(ui.headerDescriptionLabel->styleSheet(),
                 QString("font-size: 14px;\nfont-weight: 400;\n\ncolor: #557192"));

        // Nothing is hidden by the form; hiding is the screen's work.
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        for (QWidget* w : screen.findChildren<QWidget*>()) {
            QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
        }
    }

    void actionButtons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("arrow");
        QTest::newRow("checkSign") << "checkSign"
                                   << "Проверить ЭП" << 199 << false;
        QTest::newRow("continue") << "continueConfigureButton"
                                  << "Возобновить настройку" << 199 << false;
        QTest::newRow("stop") << "stopConfigureButton"
                              << "Остановить настройку" << 199 << false;
        QTest::newRow("restart") << "restartCheckingButton"
                                 << "Запустить проверку заново" << 199 << false;
        QTest::newRow("finish") << "finishConfigureButton"
                                << "Завершить настройку" << 199 << false;
        QTest::newRow("configure") << "startConfigureButton"
                                   << "Перейти к настройке " << 199 << true;
        QTest::newRow("check") << "startCheckingButton"
                               << "Запустить проверку " << 192 << true;
    }
    void actionButtons() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, arrow);
        QWidget screen;
        Ui::CheckPCScreen ui{};
        ui.setupUi(&screen);
        auto* button = screen.findChild<QPushButton*>(name);
        QVERIFY(button != nullptr);
        QCOMPARE(button->text(), text);
        QCOMPARE(button->minimumSize(), QSize(width, 40));
        QCOMPARE(button->maximumSize(), QSize(width, 40));
        QCOMPARE(button->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(button->iconSize(), QSize(24, 24));
        QCOMPARE(!button->icon().isNull(), arrow);
        if (arrow) {
            // One icon, shared by both arrow buttons.
            QCOMPARE(button->icon().cacheKey(), ui.startCheckingButton->icon().cacheKey());
            const Sorvane::Test::ImageDifference difference = Sorvane::Test::CompareImages(
                button->icon().pixmap(24, 24).toImage(), QImage(":/branch/icons/button-arrow.png"));
            QVERIFY2(difference.Matches(), qPrintable(difference.Describe()));
        }
    }

    void buttonsStandRightAlignedInOrder() {
        QWidget screen;
        Ui::CheckPCScreen ui{};
        ui.setupUi(&screen);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const QPushButton* order[] = {ui.checkSign,
                                      ui.continueConfigureButton,
                                      ui.stopConfigureButton,
                                      ui.restartCheckingButton,
                                      ui.finishConfigureButton,
                                      ui.startConfigureButton,
                                      ui.startCheckingButton};
        for (int i = 1; i < 7; ++i) {
            QCOMPARE(order[i]->x(), order[i - 1]->x() + order[i - 1]->width() + 8);
        }
        QCOMPARE(ui.startCheckingButton->geometry().right(), ui.bottomButtonsFrame->width() - 1);
    }

    void containersHaveTheirSizes() {
        QWidget screen;
        Ui::CheckPCScreen ui{};
        ui.setupUi(&screen);
        QCOMPARE(ui.bodyWidgetFrame->minimumWidth(), 523);
        QCOMPARE(ui.bodyWidgetFrame->maximumWidth(), 523);
        QCOMPARE(ui.bodyWidgetFrame->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(ui.bodyWidgetFrame->frameShape(), QFrame::StyledPanel);
        QCOMPARE(ui.browserSelectionFrame->maximumSize(), QSize(523, 135));
        QCOMPARE(ui.browserSelectionFrameLayout->contentsMargins(), QMargins(0, 15, 0, 0));
        QCOMPARE(ui.messagePopupFrameLayout->contentsMargins(), QMargins(0, 10, 0, 0));
        QCOMPARE(ui.messagePopupFrameLayout->spacing(), 10);
        QCOMPARE(ui.rightFrame->maximumWidth(), 220);
        QCOMPARE(ui.miniInstallKitFrame->maximumSize(), QSize(219, 170));
        QCOMPARE(ui.miniInstallKitFrame->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui.miniInstallKitFrame->frameShadow(), QFrame::Plain);
        QCOMPARE(ui.headerFrame->frameShadow(), QFrame::Raised);
        QCOMPARE(ui.verticalLayout_2->spacing(), 10);
        QCOMPARE(ui.verticalLayout_3->spacing(), 16);
        QCOMPARE(ui.horizontalLayout->spacing(), 8);
    }

    void namedScreenKeepsItsName() {
        QWidget screen;
        screen.setObjectName("myScreen");
        Ui::CheckPCScreen ui{};
        ui.setupUi(&screen);
        QCOMPARE(screen.objectName(), QString("myScreen"));
    }
};

QTEST_MAIN(TestCheckPCScreenForm)
#include "tst_check_pc_screen_form.moc"
