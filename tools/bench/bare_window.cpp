// The yardstick of the start-up benchmark: a bare Qt window of the program's size, shown and
// closed as soon as it is on the screen.
#include <QApplication>
#include <QMainWindow>

#include "tools/bench/exposed_wait.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setFixedSize(800, 610);
    window.setWindowTitle(QStringLiteral("Sorvane"));
    window.show();
    Sorvane::Bench::QuitWhenExposed();
    return app.exec();
}
