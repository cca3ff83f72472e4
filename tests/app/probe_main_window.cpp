// The main window of the start-up probe: the program's own main and start-up with a window
// whose behaviour the test chooses through the environment.
// Message boxes are answered as soon as they show, after their texts were printed.
//   SORVANE_PROBE_INIT      "false" makes Init fail; anything else succeeds.
//   SORVANE_PROBE_LOG_URL   when set, Init points log sending there, switches it on and logs
//                           the line "probe: sent line" for sending.
//   SORVANE_PROBE_QUIT_FILE the window quits the event loop once this file exists.
//   SORVANE_PROBE_TASK      when set, Init posts an engine task that runs for a while and then
//                           logs "probe: running task done" for sending, and a second one
//                           behind it; the window quits only once the first has started.
//                           "throw": the engine task throws, and the window quits after it.
//   SORVANE_PROBE_DOWNLOAD_URL  Init posts an engine task that downloads this address into
//                           "endless.bin"; the window quits once the body has begun to come.
//   SORVANE_PROBE_DOWNLOAD_QUIT "end": the window quits only once that download has ended;
//                           a number: that many milliseconds after the download started.
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/direct_downloader.h"
#include "core/global_holder.h"
#include "core/logger.h"
#include "qdependent/main_window.h"

namespace {

class ProbeWindow : public Sorvane::QDependent::MainWindow {
public:
    ProbeWindow(QWidget* parent, Qt::WindowFlags flags) : MainWindow(parent, flags) {}

    bool Init() override {
        if (qgetenv("SORVANE_PROBE_INIT") == "false") {
            return false;
        }
        const QByteArray logUrl = qgetenv("SORVANE_PROBE_LOG_URL");
        if (!logUrl.isEmpty()) {
            Sorvane::Core::GlobalHolder::LogsSendingUrl() = logUrl.toStdString();
            Sorvane::Core::Logger::EnableSending(true);
            Sorvane::Core::Logger::Log("probe: sent line", Sorvane::Core::Logger::Level::kInfo,
                                       true);
        }
        auto taskStarted = std::make_shared<std::atomic<bool>>(true);
        const QByteArray downloadUrl = qgetenv("SORVANE_PROBE_DOWNLOAD_URL");
        if (!downloadUrl.isEmpty()) {
            taskStarted->store(false);
            const QByteArray quitWhen = qgetenv("SORVANE_PROBE_DOWNLOAD_QUIT");
            bool isDelay = false;
            const int delayMs = quitWhen.toInt(&isDelay);
            Sorvane::Core::GlobalHolder::GetWorker().Post([downloadUrl, taskStarted, quitWhen,
                                                           isDelay, delayMs] {
                if (isDelay) {
                    std::thread([taskStarted, delayMs] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                        taskStarted->store(true);
                    }).detach();
                }
                const bool toEnd = quitWhen == "end";
                Sorvane::Core::DirectDownloader::DownloadFile(
                    downloadUrl.toStdString(), "endless.bin", [taskStarted, toEnd, isDelay](int) {
                        if (!toEnd && !isDelay) {
                            taskStarted->store(true);
                        }
                    });
                if (toEnd) {
                    taskStarted->store(true);
                }
            });
        } else if (qgetenv("SORVANE_PROBE_TASK") == "throw") {
            taskStarted->store(false);
            Sorvane::Core::Worker& worker = Sorvane::Core::GlobalHolder::GetWorker();
            worker.Post([] { throw std::runtime_error("probe: task threw"); });
            worker.Post([taskStarted] { taskStarted->store(true); });
        } else if (!qgetenv("SORVANE_PROBE_TASK").isEmpty()) {
            taskStarted->store(false);
            Sorvane::Core::Worker& worker = Sorvane::Core::GlobalHolder::GetWorker();
            worker.Post([taskStarted] {
                taskStarted->store(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                Sorvane::Core::Logger::Log("probe: running task done",
                                           Sorvane::Core::Logger::Level::kInfo, true);
            });
            worker.Post([] {
                Sorvane::Core::Logger::Log("probe: queued task ran",
                                           Sorvane::Core::Logger::Level::kInfo, true);
            });
        }
        const QString quitFile = QString::fromLocal8Bit(qgetenv("SORVANE_PROBE_QUIT_FILE"));
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [quitFile, taskStarted] {
            if (taskStarted->load() && (quitFile.isEmpty() || QFileInfo::exists(quitFile))) {
                std::printf("probe: quit\n");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            }
        });
        timer->start(20);
        return true;
    }

protected:
    void showEvent(QShowEvent* event) override {
        std::printf("probe: shown\n");
        std::fflush(stdout);
        MainWindow::showEvent(event);
    }
    void hideEvent(QHideEvent* event) override {
        std::printf("probe: hidden\n");
        std::fflush(stdout);
        MainWindow::hideEvent(event);
    }
};

// A message box of the start-up would wait for a user: the probe prints what it says and
// answers it.
void AnswerMessageBoxes() {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                std::printf("probe: message box: %s | %s\n", qPrintable(box->text()),
                            qPrintable(box->informativeText()));
                std::fflush(stdout);
                box->done(QMessageBox::Ok);
            }
        }
    });
    timer->start(20);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(AnswerMessageBoxes)

std::unique_ptr<Sorvane::QDependent::MainWindow> Sorvane::QDependent::MainWindow::Create(
    QWidget* parent, Qt::WindowFlags flags) {
    return std::make_unique<ProbeWindow>(parent, flags);
}
