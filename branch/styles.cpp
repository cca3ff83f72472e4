#include "branch/styles.h"

#include <QColor>
#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QScrollArea>

namespace Sorvane::Branch {

namespace {

const char* SheetOf(Styles::ButtonStyle style) {
    switch (style) {
        case Styles::kPrimary:
            return "QPushButton {font-size: 13px;font-weight: 500;color: #FFFFFF;"
                   "background-color: #0A7CFF;border-radius: 2px;}"
                   "QPushButton:hover {background-color: #2289FF;}"
                   "QPushButton:disabled {background-color: grey;}";
        case Styles::kLink:
            return "QPushButton {font-size: 12px;font-weight: 500;color: #0A7CFF;"
                   "background: transparent;}"
                   "QPushButton:hover {border-radius: 3px;background-color: #E5EEFF;}";
        case Styles::kPlain:
            return "QPushButton {}";
    }
    return nullptr;
}

}  // namespace

void Styles::SetStyle(QPushButton* button, ButtonStyle style) {
    if (button == nullptr) {
        return;
    }
    const char* sheet = SheetOf(style);
    if (sheet == nullptr) {
        return;
    }
    button->setStyleSheet(QString::fromLatin1(sheet));
    button->setCursor(Qt::PointingHandCursor);
}

void Styles::SetStyle(QScrollArea* area) {
    if (area == nullptr) {
        return;
    }
    area->setStyleSheet(QStringLiteral("QScrollArea {}"));
}

void Styles::SetShadow(QWidget* widget) {
    auto* shadow = new QGraphicsDropShadowEffect();
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(7, 45, 87, 20));
    widget->setGraphicsEffect(shadow);
}

}  // namespace Sorvane::Branch
