#include "qdependent/application.h"

#include <string>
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

void Application::InvokeOnMainThread(std::function<void()> task) {
    // The GUI thread's event dispatcher is the context: a direct call on that thread,
    // a queued one from any other.
    QMetaObject::invokeMethod(
        QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()), std::move(task),
        Qt::AutoConnection);
}

}  // namespace Sorvane::QDependent
