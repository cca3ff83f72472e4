#pragma once

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>

namespace Sorvane::QDependent {

// The program's application object; owns the GUI thread's event loop.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    // Runs fn on the GUI thread. With no delay it runs at once when called on the GUI
    // thread and is queued otherwise; with a delay a one-shot timer of the calling thread
    // posts it, so that thread must run an event loop.
    template <typename F>
    static void PostToMainThread(F&& fn,
                                 std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
        std::function<void()> task(std::forward<F>(fn));
        if (delay.count() == 0) {
            InvokeOnMainThread(std::move(task));
            return;
        }
        auto* timer = new QTimer();
        QObject::connect(timer, &QTimer::timeout, timer, [timer, task]() {
            delete timer;
            InvokeOnMainThread(task);
        });
        timer->start(delay);
    }

private:
    static void InvokeOnMainThread(std::function<void()> task);
};

}  // namespace Sorvane::QDependent
