#include <exception>
#include <iostream>

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "core/logger.h"
#include "qdependent/application.h"

namespace {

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
        return code;
    } catch (const std::exception& e) {
        std::cerr << "Sorvane: " << e.what() << '\n';
        return 1;
    } catch (...) {
        return 1;
    }
}
