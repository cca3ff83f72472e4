#include "qdependent/application.h"

#include <utility>

#include "core/global_holder.h"
#include "qdependent/qt_plugins.h"

#include <QtPlugin>

// The PNG reader of png_image_plugin.h: with it Qt loads no other image-format plugin for icons.
Q_IMPORT_PLUGIN(PngImagePlugin)

namespace Sorvane::QDependent {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    QtPlugins::LeaveOutNetworkStatus();
    Core::GlobalHolder::GetWorker().Start();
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
