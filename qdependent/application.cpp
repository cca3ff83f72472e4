#include "qdependent/application.h"

namespace Sorvane::QDependent {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application() = default;

void Application::InvokeOnMainThread(std::function<void()> task) {
    // The GUI thread's event dispatcher is the context: a direct call on that thread,
    // a queued one from any other.
    QMetaObject::invokeMethod(
        QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()), std::move(task),
        Qt::AutoConnection);
}

}  // namespace Sorvane::QDependent
