#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace Sorvane::Branch {

// Keeps a button that has just appeared (shown or enabled) from taking a press for the
// double-click interval: the second click of a double click on the button it replaced,
// at the same place, must not run what the user has not seen yet.
class ClickGuard : public QObject {
    Q_OBJECT

public:
    // Guards `button` for as long as it lives.
    static void Protect(QWidget* button);
    // Whether a press on `button` counts now; true for a button without a guard.
    static bool TakesClicks(const QWidget* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ClickGuard(QWidget* button);
    bool Settled() const;

    QElapsedTimer appeared_;
};

}  // namespace Sorvane::Branch
