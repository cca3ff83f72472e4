#include "qdependent/application.h"

#include <chrono>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/global_holder.h"
#include "core/logger.h"
#include "qdependent/direct_downloader.h"
#include "qdependent/qt_plugins.h"

#include <QtPlugin>

// The PNG reader of png_image_plugin.h: with it Qt loads no other image-format plugin for icons.
Q_IMPORT_PLUGIN(PngImagePlugin)

namespace Sorvane::QDependent {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    QtPlugins::LeaveOutNetworkStatus();
    Core::Worker& worker = Core::GlobalHolder::GetWorker();
    // An exception that escapes an engine task is caught by the worker; it must show in the log.
    worker.SetErrorHandler(
        [](const std::string& what) { Core::Logger::FuncFailed("Work", what.c_str()); });
    worker.Start();
    // Quitting lets go at once: the window goes, queued engine tasks are dropped and a running
    // download is aborted, so the worker can be stopped without a long wait.
    connect(this, &QCoreApplication::aboutToQuit, this, [this] {
        if (mainWindow_) {
            mainWindow_->hide();
        }
        Core::GlobalHolder::GetWorker().ClearTasks();
        DirectDownloader::AbortAll();
    });
}

Application::~Application() {
    // The running task completes and the queue is dropped before the window, and with it the
    // engine bridge, goes; so no task holds the bridge when it is released.
    Core::GlobalHolder::GetWorker().Stop();
    mainWindow_.reset();
}

void Application::RemovePartialFiles(const std::filesystem::path& folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() == ".part" && it->is_regular_file(error)) {
            std::filesystem::remove(path, error);
        }
        error.clear();
    }
}

bool Application::StopWorker(int waitMs) {
    auto stopped = std::make_shared<std::promise<void>>();
    std::future<void> done = stopped->get_future();
    std::thread stopper([stopped] {
        Core::GlobalHolder::GetWorker().Stop();
        stopped->set_value();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() >= deadline && DirectDownloader::InProgress()) {
            stopper.detach();
            return false;
        }
    }
    stopper.join();
    return true;
}

void Application::InvokeOnMainThread(std::function<void()> task) {
    // The GUI thread's event dispatcher is the context: a direct call on that thread,
    // a queued one from any other.
    QMetaObject::invokeMethod(
        QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()), std::move(task),
        Qt::AutoConnection);
}

}  // namespace Sorvane::QDependent
