#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "core/global_holder.h"
#include "core/logger.h"
#include "qdependent/application.h"

namespace {

// How long quitting waits for a download that Qt holds; any other running task completes.
constexpr int kWorkerStopMs = 2000;

void ShowStartFailure(const char* reason) {
    QMessageBox box(QMessageBox::Critical, QString(),
                    QStringLiteral("Не удалось начать работу программы."), QMessageBox::Ok);
    box.setInformativeText(QString::fromUtf8(reason));
    box.exec();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Sorvane::QDependent::Application app(argc, argv);
#ifndef __APPLE__
        // Off a Mac Qt defaults to Fusion, which paints the transparent link-style buttons
        // as dark bevels; the classic style draws their sheets as they are meant.
        QApplication::setStyle(QStringLiteral("Windows"));
#endif
        int prepared = 1;
        try {
            prepared = app.Prepare();
        } catch (const std::exception& e) {
            // A user who started the program from the Finder sees no standard error.
            ShowStartFailure(e.what());
            throw;
        }
        if (prepared != 0) {
            return 2;
        }
        const int code = app.exec();
        // Lines that a still running engine task logs from here on go to the file only.
        Sorvane::Core::Logger::EnableSending(false);
        if (!Sorvane::QDependent::Application::StopWorker(kWorkerStopMs)) {
            // Held inside Qt where nothing can interrupt it: the process ends without it,
            // and the partial file that no destructor will remove goes here.
            Sorvane::Core::Logger::FuncFailed(
                "main", ("the engine worker did not stop within " + std::to_string(kWorkerStopMs) +
                         " ms: ending without it")
                            .c_str());
            Sorvane::QDependent::Application::RemovePartialFiles(
                Sorvane::Core::GlobalHolder::DownloadDir());
            std::_Exit(code);
        }
        return code;
    } catch (const std::exception& e) {
        std::cerr << "Sorvane: " << e.what() << '\n';
        return 1;
    } catch (...) {
        return 1;
    }
}
