#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace Sorvane::Bench {

// Quits the event loop as soon as a shown top-level window is exposed on the screen; both
// start-up programs end the same way, so their run times compare the work before it.
inline void QuitWhenExposed() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed()) {
                QCoreApplication::exit(0);
                return;
            }
        }
    });
    timer->start(1);
}

}  // namespace Sorvane::Bench
