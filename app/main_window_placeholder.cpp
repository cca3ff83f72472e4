// PLACEHOLDER, owned by the GUI layer: compiled only while there is no sorvane_branch
// library (see app/CMakeLists.txt). The GUI layer defines MainWindow::Create in branch/ and
// this file then drops out of the build; delete it together with that change.
// Until then no window can be made, so the program ends with exit code 2.
#include "qdependent/main_window.h"

std::unique_ptr<Sorvane::QDependent::MainWindow> Sorvane::QDependent::MainWindow::Create(
    QWidget* /*parent*/, Qt::WindowFlags /*flags*/) {
    return nullptr;
}
