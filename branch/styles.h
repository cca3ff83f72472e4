#pragma once

class QIcon;
class QPushButton;
class QString;
class QScrollArea;
class QWidget;

namespace Sorvane::Branch {

// The GUI's shared push-button looks and its one soft drop shadow for raised cards.
class Styles {
public:
    enum ButtonStyle : int {
        kPrimary = 0,
        kLink = 1,
        kPlain = 2,
    };

    Styles() = delete;

    // Replaces the button's whole style sheet and gives it the pointing-hand cursor.
    // Null buttons and values outside the enumeration are ignored.
    static void SetStyle(QPushButton* button, ButtonStyle style);
    static void SetStyle(QScrollArea* area);
    // Casts the card shadow (CardShadow) under the widget; a second call changes nothing.
    static void SetShadow(QWidget* widget);
    // The icon of a resource file, read once and shared: the same file's pictures are not
    // decoded again for every widget that shows them.
    static QIcon Icon(const QString& path);
};

}  // namespace Sorvane::Branch
