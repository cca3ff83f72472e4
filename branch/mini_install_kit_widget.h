#pragma once

#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Sorvane::Branch {

// The kit summary card: the chosen cell's title, kit and browser, and "Изменить".
// It lays out labels handed to it and takes them over.
class MiniInstallKitWidget : public QWidget {
    Q_OBJECT

public:
    explicit MiniInstallKitWidget(QWidget* parent = nullptr);
    ~MiniInstallKitWidget() override;

    void SetHeader(QLabel* title);
    void SetInstallKit(QLabel* icon, QLabel* title);
    // Call last: the kit row is shown only when it received something.
    void SetBrowser(QLabel* icon, QLabel* title);
    void SetButtonDisable(bool disable);

signals:
    void ChangeKitButtonClicked();

private:
    QVBoxLayout* layout_ = nullptr;
    QFrame* mainFrame_ = nullptr;
    QVBoxLayout* mainFrameLayout_ = nullptr;
    QFrame* headerRow_ = nullptr;
    QHBoxLayout* headerRowLayout_ = nullptr;
    QFrame* kitRow_ = nullptr;
    QHBoxLayout* kitRowLayout_ = nullptr;
    QFrame* browserRow_ = nullptr;
    QHBoxLayout* browserRowLayout_ = nullptr;
    QFrame* buttonRow_ = nullptr;
    QHBoxLayout* buttonRowLayout_ = nullptr;
    QPushButton* changeButton_ = nullptr;
};

}  // namespace Sorvane::Branch
