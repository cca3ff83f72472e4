#pragma once

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "qdependent/main_window.h"

namespace Sorvane::QDependent {

// The program's application object; owns the GUI thread's event loop. Its construction
// starts the engine worker; Prepare sets up identifiers, folders, the log file and the
// preselected browser and shows the window; its destruction stops the worker before the
// window (and with it the engine bridge) goes.
class Application : public QApplication {
    Q_OBJECT

public:
    // Qt keeps a reference to argc, so it must outlive the application (main's own variable).
    Application(int& argc, char** argv);
    ~Application() override;

    // 0 when the main window was made, initialised and shown; 1 otherwise. Throws
    // std::filesystem::filesystem_error when a data folder cannot be created or the log
    // file cannot be opened.
    int Prepare();

    // Stops the engine worker after its running task. A download that Qt holds past its
    // abort (Qt 5 takes in a reply's header block without bound, and waits for its network
    // thread on teardown) is waited for `waitMs` at most: false then, the worker still running.
    static bool StopWorker(int waitMs);
    // Removes the downloader's partial files ("*.part") from `folder`.
    static void RemovePartialFiles(const std::filesystem::path& folder);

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

    std::unique_ptr<MainWindow> mainWindow_;
};

}  // namespace Sorvane::QDependent
