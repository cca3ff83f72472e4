#pragma once

class QWidget;

namespace Sorvane::Branch {

// The soft drop shadow under a raised card, as the drop-shadow effect with the GUI's values
// paints it, but painted from a cached blurred image by a sibling stacked under the card: the
// blur is made again only when the card's size or content changes, not on every repaint.
class CardShadow {
public:
    CardShadow() = delete;

    // Casts the shadow under the widget (not null); it follows the widget and ends with it.
    // A second call changes nothing.
    static void Cast(QWidget* widget);
};

}  // namespace Sorvane::Branch
