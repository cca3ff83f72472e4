#pragma once

#include <memory>

#include "qdependent/main_window.h"

class QCloseEvent;

namespace Ui {
class MainWindow;
}

namespace Sorvane::QDependent {
class CoreConnector;
}

namespace Sorvane::Branch {

class CheckPCScreen;
class StepProgressWidget;

// The fixed-size frame: the step indicator on the left, the workflow screen on the right.
class MainWindow : public QDependent::MainWindow {
public:
    MainWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MainWindow() override;

    bool Init() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onCheckPCScreen();
    void UpdateActiveScreen(CheckPCScreen* screen);

    std::unique_ptr<Ui::MainWindow> ui_;
    CheckPCScreen* activeScreen_ = nullptr;
    StepProgressWidget* stepProgressWidget_ = nullptr;
    std::shared_ptr<QDependent::CoreConnector> coreConnector_;
};

}  // namespace Sorvane::Branch
