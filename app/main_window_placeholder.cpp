// PLACEHOLDER, owned by the GUI layer: compiled only while branch/main_window.cpp does not
// exist (see app/CMakeLists.txt). The GUI layer defines MainWindow::Create there and this
// file then drops out of the build; delete it together with that change.
// Until then no window can be made, so the program ends with exit code 2.
#include "qdependent/main_window.h"

std::unique_ptr<Sorvane::QDependent::MainWindow> Sorvane::QDependent::MainWindow::Create(
    QWidget* /*parent*/, Qt::WindowFlags /*flags*/) {
    return nullptr;
}
