#include "branch/styles.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHash>
#include <QIcon>
#include <QPushButton>
#include <QScrollArea>

#include "branch/card_shadow.h"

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

// Read icons by path; emptied before the application object goes, as pixmaps must be.
QHash<QString, QIcon>& Icons() {
    static QHash<QString, QIcon> icons;
    return icons;
}

bool& IconsRoutineAdded() {
    static bool added = false;
    return added;
}

void ForgetIcons() {
    Icons().clear();
    IconsRoutineAdded() = false;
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
    CardShadow::Cast(widget);
}

QIcon Styles::Icon(const QString& path) {
    QHash<QString, QIcon>& icons = Icons();
    auto found = icons.constFind(path);
    if (found != icons.constEnd()) {
        return found.value();
    }
    const QIcon icon(path);
    if (QCoreApplication::instance() != nullptr) {
        if (!IconsRoutineAdded()) {
            qAddPostRoutine(ForgetIcons);
            IconsRoutineAdded() = true;
        }
        icons.insert(path, icon);
    }
    return icon;
}

}  // namespace Sorvane::Branch
