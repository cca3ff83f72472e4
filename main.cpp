#include <exception>
#include <iostream>

#include <QApplication>
#include <QString>

#include "core/logger.h"
#include "qdependent/application.h"

int main(int argc, char** argv) {
    try {
        Sorvane::QDependent::Application app(argc, argv);
#ifndef __APPLE__
        // Off a Mac Qt defaults to Fusion, which paints the transparent link-style buttons
        // as dark bevels; the classic style draws their sheets as they are meant.
        QApplication::setStyle(QStringLiteral("Windows"));
#endif
        if (app.Prepare() != 0) {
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
