// Application::Prepare, the start-up sequence. Kept apart from the rest of Application because
// it calls the main-window factory, which the GUI layer defines: code that only needs the
// application object (PostToMainThread) links without a window.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "core/global_holder.h"
#include "core/logger.h"
#include "core/system_info_collector.h"
#include "core/web_browser.h"
#include "qdependent/application.h"
#include "qdependent/resource_loader.h"

namespace Sorvane::QDependent {

namespace {

// Creates one folder level; an existing folder is fine, any other failure throws.
std::filesystem::path MakeFolder(const std::filesystem::path& path) {
    std::filesystem::create_directory(path);
    return path;
}

// A write past the file-size limit must fail with its reason (the download says "File too
// large") instead of the signal ending the process without a word.
void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void PrepareSystem() {
    const std::unique_ptr<Core::SystemInfoCollector> info = Core::SystemInfoCollector::Create();
    if (!info) {
        return;
    }
    Core::GlobalHolder::AdminRigths() = info->AdminRights();
    Core::GlobalHolder::Guid() = info->GenerateGuid();
    Core::GlobalHolder::Fingerprint() = info->GetMachineFingerprint();
    Core::GlobalHolder::DataDir() = MakeFolder(info->GetAppDataDir() / "Sorvane");
    Core::GlobalHolder::DownloadDir() = MakeFolder(Core::GlobalHolder::DataDir() / "Downloads");
    // A run that was killed during a download leaves its partial files behind.
    Application::RemovePartialFiles(Core::GlobalHolder::DownloadDir());
}

// The run's identity goes to the log file only: sending is not on yet, and the line is not
// marked for sending either.
void LogSystem() {
    std::string line;
    line.reserve(128);
    line += "Guid: ";
    line += Core::GlobalHolder::Guid();
    line += " Fingerprint: ";
    line += Core::GlobalHolder::Fingerprint();
    Core::Logger::Log(line, Core::Logger::Level::kTrace, false);
}

}  // namespace

int Application::Prepare() {
    IgnoreFileSizeSignal();
    PrepareSystem();
    ResourceLoader::RegisterMetatypes();
    Core::GlobalHolder::SetApp(this);
    if (!Core::Logger::Enable(true)) {
        // Without a log the run could not be followed up; the start-up names the file.
        const int error = errno;
        throw std::filesystem::filesystem_error("cannot open the log file",
                                                Core::Logger::LogFilePath(),
                                                std::error_code(error, std::generic_category()));
    }
    LogSystem();

    std::unique_ptr<Core::WebBrowser> browser = Core::WebBrowser::Create();
    if (browser && browser->Init(Core::WebBrowser::Type::kNone)) {
        Core::GlobalHolder::ChosenWebBrowser() = std::move(browser);
    }

    const Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    mainWindow_ = MainWindow::Create(nullptr, flags);
    if (mainWindow_ && mainWindow_->Init()) {
        mainWindow_->show();
        return 0;
    }
    return 1;
}

}  // namespace Sorvane::QDependent
