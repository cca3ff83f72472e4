#include "branch/main_window.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <cstdlib>
#include <string>

#include "branch/check_pc_screen.h"
#include "branch/step_progress_widget.h"
#include "branch/ui_main_window.h"
#include "core/global_holder.h"
#include "core/logger.h"
#include "core/system_info_collector.h"
#include "core/worker.h"
#include "qdependent/core_connector.h"
#include "qdependent/resource_loader.h"

// Hosts of the maker's servers; set by the build (CMake cache variables).
#ifndef SORVANE_CFG_SERVER_HOST
#define SORVANE_CFG_SERVER_HOST "config.sorvane.invalid"
#endif
#ifndef SORVANE_LOG_SERVER_HOST
#define SORVANE_LOG_SERVER_HOST "logs.sorvane.invalid"
#endif
// The project's version (CMake's project()), the one the bundle's Info.plist carries.
#ifndef SORVANE_VERSION
#error "SORVANE_VERSION is set by the build"
#endif

namespace Sorvane::QDependent {

std::unique_ptr<MainWindow> MainWindow::Create(QWidget* parent, Qt::WindowFlags flags) {
    return std::make_unique<Branch::MainWindow>(parent, flags);
}

}  // namespace Sorvane::QDependent

namespace Sorvane::Branch {

namespace {

const char* const kCfgJsonPath = "/api/resources/download/mac_config";
const char* const kLogsSendingPath = "/signlog/";

const char* const kFontPaths[] = {
    ":/branch/fonts/ubuntu/Ubuntu-Bold.ttf",         ":/branch/fonts/ubuntu/Ubuntu-BoldItalic.ttf",
    ":/branch/fonts/ubuntu/Ubuntu-Italic.ttf",       ":/branch/fonts/ubuntu/Ubuntu-Light.ttf",
    ":/branch/fonts/ubuntu/Ubuntu-LightItalic.ttf",  ":/branch/fonts/ubuntu/Ubuntu-Medium.ttf",
    ":/branch/fonts/ubuntu/Ubuntu-MediumItalic.ttf", ":/branch/fonts/ubuntu/Ubuntu-Regular.ttf",
};

const char* const kCloseTitle = "velmora-installer";
const char* const kCloseQuestion =
    "Вы действительно хотите закрыть Sorvane?\nПри нажатии кнопки \"Да\" установка "
    "программного обеспечения будет прекращена, а приложение  будет закрыто. Уже "
    "установленные программы удалены не будут.\nПри нажатии кнопки \"Нет\" установка "
    "продолжится.";

// Scheme, host and port of a server: the build's HTTPS host; on builds for hosts that are not
// Macs an environment variable may name another origin (the local server of the tests and
// the demo). A Mac build reads no environment for it.
std::string ServerOrigin(const char* builtHost, [[maybe_unused]] const char* overrideVar) {
#ifndef __APPLE__
    if (const char* origin = std::getenv(overrideVar); origin && *origin) {
        std::string value(origin);
        while (!value.empty() && value.back() == '/')
            value.pop_back();
        return value;
    }
#endif
    return std::string("https://") + builtHost;
}

void AppendPair(std::string& text, const char* key, const std::string& value) {
    if (!text.empty())
        text += ' ';
    text += key;
    text += ": \"";
    text += value;
    text += '"';
}

void LogStartInfo() {
    std::string text;
    text.reserve(128);
    AppendPair(text, "App", "velmora-installer");
    AppendPair(text, "Version", SORVANE_VERSION);
    if (auto info = Core::SystemInfoCollector::Create()) {
        AppendPair(text, "OSName", info->GetOSName());
        AppendPair(text, "Username", info->UserName());
    }
    AppendPair(text, "AdminPrivileges", Core::GlobalHolder::AdminRigths() ? "true" : "false");
    Core::Logger::Log(text, Core::Logger::Level::kInfo, true);
}

void LoadFonts() {
    for (const char* path : kFontPaths)
        QDependent::ResourceLoader::LoadFont(QString::fromUtf8(path));
}

}  // namespace

MainWindow::MainWindow(QWidget* parent, Qt::WindowFlags flags)
    : QDependent::MainWindow(parent, flags),
      ui_(std::make_unique<Ui::MainWindow>()),
      coreConnector_(std::make_shared<QDependent::CoreConnector>()) {
    ui_->setupUi(this);
    stepProgressWidget_ = new StepProgressWidget(ui_->navigationInfoFrame);
    ui_->navigationInfoFrameLayout->addWidget(stepProgressWidget_);
}

MainWindow::~MainWindow() {
    coreConnector_.reset();
    ui_.reset();
}

bool MainWindow::Init() {
    Core::GlobalHolder::CfgJsonUrl() =
        ServerOrigin(SORVANE_CFG_SERVER_HOST, "SORVANE_CFG_SERVER") + kCfgJsonPath;
    Core::GlobalHolder::LogsSendingUrl() =
        ServerOrigin(SORVANE_LOG_SERVER_HOST, "SORVANE_LOG_SERVER") + kLogsSendingPath;
    Core::Logger::EnableSending(true);
    LogStartInfo();
    LoadFonts();
    setFixedSize(800, 610);
    setWindowTitle(QStringLiteral("Sorvane"));
    onCheckPCScreen();
    return true;
}

void MainWindow::onCheckPCScreen() {
    // Made in its frame: a screen moved there later would be styled a second time.
    auto* screen = new CheckPCScreen(ui_->screenFrame);
    screen->SetCoreConnector(coreConnector_);
    connect(screen, &CheckPCScreen::NextStepProgressBar, stepProgressWidget_,
            &StepProgressWidget::onNextStep);
    connect(screen, &CheckPCScreen::FirstStepProgressBar, stepProgressWidget_,
            &StepProgressWidget::onFirstStep);
    UpdateActiveScreen(screen);
}

void MainWindow::UpdateActiveScreen(CheckPCScreen* screen) {
    if (activeScreen_) {
        delete activeScreen_;
        activeScreen_ = nullptr;
    }
    if (screen) {
        ui_->screenFrameLayout->addWidget(screen);
        activeScreen_ = screen;
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!activeScreen_ || !activeScreen_->GetIsConfiguring())
        return;

    // "Нет" must give back the worker as it was: a configuration the user had stopped stays
    // stopped, as the screen's "Возобновить настройку" says.
    const bool wasPaused = Core::GlobalHolder::GetWorker().IsPause();
    coreConnector_->PauseConfigure(true);

    // Dismissing the box without an answer keeps the window open.
    event->ignore();
    QMessageBox box;
    box.setWindowTitle(QString::fromUtf8(kCloseTitle));
    box.setText(QString::fromUtf8(kCloseQuestion));
    auto* yes = box.addButton(tr("Да"), QMessageBox::YesRole);
    auto* no = box.addButton(tr("Нет"), QMessageBox::NoRole);
    // Return must not end an installation: "Нет" answers it, as Escape does.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    connect(yes, &QPushButton::clicked, this, [event] { event->accept(); });
    connect(no, &QPushButton::clicked, this, [event] { event->ignore(); });
    box.exec();

    if (event->isAccepted()) {
        coreConnector_->ClearTasks();
        coreConnector_->PauseConfigure(false);
    } else {
        coreConnector_->PauseConfigure(wasPaused);
    }
}

}  // namespace Sorvane::Branch
