#pragma once

#include <QMainWindow>

#include <memory>

namespace Sorvane::QDependent {

// The edition's main window as the start-up knows it. The GUI layer defines Create and
// decides which window it makes.
class MainWindow : public QMainWindow {
public:
    MainWindow(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {}

    // Called once by the start-up, after Create and before show; the window is shown only
    // when it returns true.
    virtual bool Init() = 0;

    static std::unique_ptr<MainWindow> Create(QWidget* parent, Qt::WindowFlags flags);
};

}  // namespace Sorvane::QDependent
