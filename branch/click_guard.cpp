#include "branch/click_guard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace Sorvane::Branch {

ClickGuard::ClickGuard(QWidget* button) : QObject(button) {
    button->installEventFilter(this);
}

void ClickGuard::Protect(QWidget* button) {
    new ClickGuard(button);
}

bool ClickGuard::TakesClicks(const QWidget* button) {
    const auto* guard = button->findChild<ClickGuard*>(QString(), Qt::FindDirectChildrenOnly);
    return !guard || guard->Settled();
}

bool ClickGuard::Settled() const {
    return !appeared_.isValid() || appeared_.elapsed() >= QApplication::doubleClickInterval();
}

bool ClickGuard::eventFilter(QObject* watched, QEvent* event) {
    auto* button = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::Show:
            appeared_.start();
            break;
        case QEvent::EnabledChange:
            if (button->isEnabled())
                appeared_.start();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return !Settled();
        default:
            break;
    }
    return false;
}

}  // namespace Sorvane::Branch
