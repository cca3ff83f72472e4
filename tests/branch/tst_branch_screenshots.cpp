// Writes a PNG of each GUI block in its main states into <build>/screenshots/, so a person
// can look at them side by side. The blocks sit on a host styled like the main window.
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

#include "branch/browser_selection_widget.h"
#include "branch/kit_selection_widget.h"
#include "branch/mini_install_kit_widget.h"
#include "branch/pkg_status_widget.h"
#include "branch/step_progress_widget.h"
#include "branch/styles.h"
#include "branch/ui_check_pc_screen.h"
#include "branch_test_support.h"
#include "fake_web_browser.h"

using namespace Sorvane::Branch;
using namespace Sorvane::Branch::Testing;
using Type = Sorvane::Core::WebBrowser::Type;

namespace {

// The main window's own look: white, labels in Ubuntu.
const char* const kWindowSheet = "#host {background-color: white;}QLabel {font-family: Ubuntu}";
const char* const kNavigationSheet =
    "#host {background: qlineargradient( x1:0 y1:0, x2:1 y2:0, stop:0 #DAE9FF, stop:0.5 "
    "#E8F0FC, stop:1 #F6FAFF);}QLabel {font-family: Ubuntu}";

QString OutDir() {
    const QString build = qEnvironmentVariable("SORVANE_BINARY_DIR", QDir::currentPath());
    return build + "/screenshots";
}

// Shows `block` on a host and writes the host's picture to <name>.png.
void Shoot(const QString& name, QWidget* block, const char* sheet = kWindowSheet,
           const std::function<void()>& afterShow = {}) {
    QWidget host;
    host.setObjectName("host");
    host.setAttribute(Qt::WA_StyledBackground);
    host.setStyleSheet(sheet);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(block);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    if (afterShow) {
        afterShow();
    }
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();  // no focus frame in the pictures
    }
    QTest::qWait(60);  // let layouts settle and the loader advance a frame
    const QPixmap picture = host.grab();
    QVERIFY(!picture.isNull());
    const QString file = OutDir() + "/" + name + ".png";
    QVERIFY2(picture.save(file, "PNG"), qPrintable(file));
}

}  // namespace

class TestBranchScreenshots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        for (int id : LoadUbuntuFonts()) {
            QVERIFY(id >= 0);
        }
        // Buttons name no family in their sheets; show them in the GUI's type here too.
        QApplication::setFont(QFont("Ubuntu"));
        // Fusion, Qt's default style here, paints the link sheet's transparent button colour
        // as a black bevel; the classic style draws it as the Mac does, without a bevel.
        QApplication::setStyle(QStyleFactory::create("Windows"));
        QVERIFY(QDir().mkpath(OutDir()));
        SimulatedMac::Reset({Type::kYandex, Type::kGoogleChrome, Type::kOpera});
        ChooseBrowser(Type::kYandex);
    }

    void styles() {
        auto* row = new QWidget();
        auto* layout = new QHBoxLayout(row);
        const std::pair<const char*, Styles::ButtonStyle> buttons[] = {
            {"Запустить проверку ", Styles::kPrimary},
            {"Перейти к настройке ", Styles::kPrimary},
            {"Остановить настройку", Styles::kLink},
            {"Обновить", Styles::kLink},
        };
        for (const auto& [text, style] : buttons) {
            auto* button = new QPushButton(text);
            button->setFixedSize(199, 40);
            Styles::SetStyle(button, style);
            layout->addWidget(button);
        }
        layout->itemAt(1)->widget()->setEnabled(false);
        Shoot("styles_buttons", row);
    }

    void pkgStatusList() {
        auto* list = new PkgStatusWidget();
        const std::pair<const char*, PkgStatusWidget::Status> rows[] = {
            {"Соединение с интернетом", PkgStatusWidget::kFound},
            {"КриптоПро CSP", PkgStatusWidget::kInstalled},
            {"КриптоПро ЭЦП Browser plug-in", PkgStatusWidget::kDownloading},
            {"Драйверы Рутокен", PkgStatusWidget::kInstalling},
            {"Рутокен Плагин", PkgStatusWidget::kChecking},
            {"Единый Клиент Jacarta", PkgStatusWidget::kNotFound},
            {"JC-WebClient", PkgStatusWidget::kNeedUpdate},
            {"Velmora ToolBox", PkgStatusWidget::kDownloadFailed},
            {"Корневые сертификаты", PkgStatusWidget::kWaiting},
        };
        for (const auto& [name, status] : rows) {
            list->AddPkg(name);
            list->SetStatus(name, status, 42);
        }
        Shoot("pkg_status_list", list, kWindowSheet, [list]() {
            // The rows' sheets name no family: they take Ubuntu from the window's sheet.
            for (QLabel* label : list->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    QCOMPARE(QFontInfo(label->font()).family(), QString("Ubuntu"));
                }
            }
        });
    }

    void pkgStatusFailures() {
        auto* list = new PkgStatusWidget();
        const std::pair<const char*, PkgStatusWidget::Status> rows[] = {
            {"КриптоПро CSP", PkgStatusWidget::kInstallFailed},
            {"КриптоПро ЭЦП Browser plug-in", PkgStatusWidget::kConfigureFailed},
            {"Драйверы Рутокен", PkgStatusWidget::kFailed},
            {"Рутокен Плагин", PkgStatusWidget::kSucceeded},
        };
        for (const auto& [name, status] : rows) {
            list->AddPkg(name);
            list->SetStatus(name, status, 0);
        }
        Shoot("pkg_status_failures", list);
    }

    void stepIndicator_data() {
        QTest::addColumn<int>("steps");
        QTest::newRow("step_indicator_fresh") << 0;
        QTest::newRow("step_indicator_configuring") << 1;
        QTest::newRow("step_indicator_done") << 2;
    }
    void stepIndicator() {
        QFETCH(int, steps);
        auto* indicator = new StepProgressWidget();
        for (int i = 0; i < steps; ++i) {
            indicator->onNextStep();
        }
        indicator->setFixedWidth(160);
        Shoot(QTest::currentDataTag(), indicator, kNavigationSheet);
    }

    void kitChooser_data() {
        QTest::addColumn<int>("scenario");
        QTest::newRow("kit_chooser_initial") << 0;
        QTest::newRow("kit_chooser_rutoken_without_drivers") << 1;
        QTest::newRow("kit_chooser_collapsed") << 2;
    }
    void kitChooser() {
        QFETCH(int, scenario);
        auto* chooser = new KitSelectionWidget();
        Styles::SetShadow(chooser);
        Shoot(QTest::currentDataTag(), chooser, kWindowSheet, [chooser, scenario]() {
            auto cells = chooser->findChildren<InstallKitWidget*>();
            auto header = [](InstallKitWidget* cell) {
                for (QPushButton* b : cell->findChildren<QPushButton*>()) {
                    if (b->size() == QSize(516, 40)) {
                        return b;
                    }
                }
                return static_cast<QPushButton*>(nullptr);
            };
            if (scenario == 1) {
                QTest::mouseClick(header(cells[1]), Qt::LeftButton);
                for (QLabel* label : cells[1]->findChildren<QLabel*>()) {
                    if (label->text() == "Без драйверов") {
                        QTest::mouseClick(qobject_cast<QWidget*>(label->parent()->parent()),
                                          Qt::LeftButton);
                    }
                }
                QCOMPARE(int(chooser->GetInstallKit()), 4);
            } else if (scenario == 2) {
                QTest::mouseClick(header(cells[0]), Qt::LeftButton);
            }
        });
    }

    void browserChooser_data() {
        QTest::addColumn<std::vector<Type>>("installed");
        QTest::newRow("browser_chooser_three")
            << std::vector<Type>{Type::kYandex, Type::kGoogleChrome, Type::kOpera};
        QTest::newRow("browser_chooser_five") << std::vector<Type>{
            Type::kYandex, Type::kGoogleChrome, Type::kFirefox, Type::kOpera, Type::kMicrosoftEdge};
        QTest::newRow("browser_chooser_empty") << std::vector<Type>{Type::kSafari};
    }
    void browserChooser() {
        QFETCH(std::vector<Type>, installed);
        SimulatedMac::Reset(installed);
        ChooseBrowser(installed.front());
        Shoot(QTest::currentDataTag(), new BrowserSelectionWidget());
    }

    void kitCard_data() {
        QTest::addColumn<bool>("withKit");
        QTest::newRow("kit_card_with_drivers") << true;
        QTest::newRow("kit_card_without_drivers") << false;
    }
    void kitCard() {
        QFETCH(bool, withKit);
        SimulatedMac::Reset({Type::kYandex, Type::kGoogleChrome});
        ChooseBrowser(Type::kGoogleChrome);
        KitSelectionWidget kits;
        BrowserSelectionWidget browsers;
        auto* card = new MiniInstallKitWidget();
        card->SetHeader(kits.GetSelectedCell()->GetHeaderTitle());
        if (withKit) {
            card->SetInstallKit(kits.GetSelectedCell()->GetSelectedSubCellIcon(),
                                new QLabel(kits.GetSelectedCell()->GetActiveSubCellTitle()));
        }
        card->SetBrowser(browsers.GetBrowserIcon(), browsers.GetBrowserTitle());
        card->setFixedSize(219, 170);
        Shoot(QTest::currentDataTag(), card);
    }

    // The form with the blocks in its containers, as the screen opens and during a check.
    void screenForm_data() {
        QTest::addColumn<bool>("checking");
        QTest::newRow("screen_form_choosing") << false;
        QTest::newRow("screen_form_checking") << true;
    }
    void screenForm() {
        QFETCH(bool, checking);
        SimulatedMac::Reset({Type::kYandex, Type::kGoogleChrome, Type::kOpera});
        ChooseBrowser(Type::kYandex);
        auto* screen = new QWidget();
        auto* ui = new Ui::CheckPCScreen();
        ui->setupUi(screen);
        screen->setFixedSize(530, 546);  // the main window's screen frame
        for (QPushButton* b :
             {ui->startCheckingButton, ui->startConfigureButton, ui->finishConfigureButton}) {
            Styles::SetStyle(b, Styles::kPrimary);
        }
        for (QPushButton* b : {ui->restartCheckingButton, ui->stopConfigureButton,
                               ui->continueConfigureButton, ui->checkSign}) {
            Styles::SetStyle(b, Styles::kLink);
        }
        auto* browsers = new BrowserSelectionWidget(ui->browserSelectionFrame);
        ui->browserSelectionFrameLayout->addWidget(browsers);
        auto* kits = new KitSelectionWidget(ui->installKitSelectionFrame);
        ui->installKitSelectionFrameLayout->addWidget(kits);
        Styles::SetShadow(ui->installKitSelectionFrame);
        for (QWidget* w :
             {static_cast<QWidget*>(ui->startConfigureButton),
              static_cast<QWidget*>(ui->finishConfigureButton),
              static_cast<QWidget*>(ui->stopConfigureButton),
              static_cast<QWidget*>(ui->continueConfigureButton),
              static_cast<QWidget*>(ui->checkSign), static_cast<QWidget*>(ui->messagePopupFrame)}) {
            w->hide();
        }
        if (checking) {
            ui->headerDescriptionLabel->hide();
            ui->installKitSelectionFrame->hide();
            ui->browserSelectionFrame->hide();
            ui->startCheckingButton->hide();
            auto* list = new PkgStatusWidget(ui->pkgStatusFrame);
            for (const char* name : {"Соединение с интернетом", "КриптоПро CSP",
                                     "КриптоПро ЭЦП Browser plug-in", "Драйверы Рутокен"}) {
                list->AddPkg(name);
            }
            list->SetStatus("Соединение с интернетом", PkgStatusWidget::kFound, 0);
            list->SetStatus("КриптоПро CSP", PkgStatusWidget::kNotFound, 0);
            list->SetStatus("КриптоПро ЭЦП Browser plug-in", PkgStatusWidget::kFound, 0);
            list->SetStatus("Драйверы Рутокен", PkgStatusWidget::kChecking, 0);
            ui->pkgStatusWidgetLayout->addWidget(list);
            auto* card = new MiniInstallKitWidget(ui->miniInstallKitFrame);
            card->SetHeader(kits->GetSelectedCell()->GetHeaderTitle());
            card->SetInstallKit(kits->GetSelectedCell()->GetSelectedSubCellIcon(),
                                new QLabel(kits->GetSelectedCell()->GetActiveSubCellTitle()));
            card->SetBrowser(browsers->GetBrowserIcon(), browsers->GetBrowserTitle());
            ui->miniInstallKitFrameLayout->addWidget(card);
        } else {
            ui->rightFrame->hide();
            ui->pkgStatusFrame->hide();
            ui->restartCheckingButton->hide();
        }
        Shoot(QTest::currentDataTag(), screen);
        delete ui;
    }
};

QTEST_MAIN(TestBranchScreenshots)
#include "tst_branch_screenshots.moc"
