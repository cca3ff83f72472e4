/*
 * Builds the three product cells of the kit chooser and answers which install kit is chosen. The
 * constructor creates the cells, opens the first and then listens for their clicks; a click moves
 * selectedCell_ and clears the other cells. The kit itself is not stored here: GetInstallKit asks
 * the cell that selectedCell_ names, so that key links the click slot, SetInstallKit and the
 * getters.
 */
#include "branch/kit_selection_widget.h"

#include <QVBoxLayout>

namespace Sorvane::Branch {

namespace {

using Kit = Core::InstallKitType;

const QString kRutokenTip = QStringLiteral(
    "При работе с защищёнными носителями Рутокен\nрекомендуется установить драйверы Рутокен");
const QString kJacartaTip = QStringLiteral(
    "При работе с защищёнными носителями Jacarta\nрекомендуется установить Единый Клиент "
    "Jacarta");
const QString kNoDriversTip = QStringLiteral(
    "При работе с носителями других производителей установка\nдрайверов не "
    "требуется.\nДрайверы Рутокен и Единый клиент Jacarta позволяют\nпросматривать "
    "сертификаты, хранящиеся на защищенных\nносителях, удобно менять PIN-коды и очищать "
    "носители.\nВыполнять эти действия через интерфейс криптопровайдера\nне удобно.");

const QString kWithRutoken = QStringLiteral("+ Драйверы Рутокен");
const QString kWithJacarta = QStringLiteral("+ Единый Клиент Jacarta");
const QString kNoDrivers = QStringLiteral("Без драйверов");

}  // namespace

KitSelectionWidget::KitSelectionWidget(QWidget* parent)
    : QWidget(parent),
      rutokenIcon_(QStringLiteral(":/branch/icons/smartcard-rutoken.png")),
      jacartaIcon_(QStringLiteral(":/branch/icons/smartcard-jacarta.png")) {
    layout_ = new QVBoxLayout();
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->setAlignment(Qt::AlignTop);
    setLayout(layout_);
    CreateInstallKitWidget(this);
    // Must follow CreateInstallKitWidget, which fills the map walked here; a cell put into cells_
    // later would not be connected.
    for (const auto& [type, cell] : cells_) {
        connect(cell, &InstallKitWidget::selectCellClick, this,
                &KitSelectionWidget::onSelectCellClicked);
    }
}

KitSelectionWidget::~KitSelectionWidget() = default;

void KitSelectionWidget::CreateInstallKitWidget(QWidget* parent) {
    // Three tiles of 172 and two of 258 both add up to 516, so change the two widths together to
    // keep the rows equal.
    const QSize third(172, 90);
    auto* cryptoPro = new InstallKitWidget(QStringLiteral("Крипто ПРО CSP"), parent);
    // Order matters: a cell never chosen in takes its first sub-cell, so the variant with drivers
    // is each cell's default.
    cryptoPro->AddSubCell(kWithRutoken, third, kRutokenTip, Kit::kCryptoProRutoken, rutokenIcon_,
                          false);
    cryptoPro->AddSubCell(kWithJacarta, third, kJacartaTip, Kit::kCryptoProJacarta, jacartaIcon_,
                          false);
    cryptoPro->AddSubCell(kNoDrivers, third, kNoDriversTip, Kit::kCryptoPro, std::nullopt, true);

    const QSize half(258, 90);
    auto* rutoken = new InstallKitWidget(QStringLiteral("Рутокен"), parent);
    rutoken->AddSubCell(kWithRutoken, half, kRutokenTip, Kit::kRutokenFull, rutokenIcon_, false);
    rutoken->AddSubCell(kNoDrivers, half, kNoDriversTip, Kit::kRutokenPlugin, std::nullopt, true);

    auto* jacarta = new InstallKitWidget(QStringLiteral("Jacarta"), parent);
    jacarta->AddSubCell(kWithJacarta, half, kJacartaTip, Kit::kJacartaFull, jacartaIcon_, false);
    jacarta->AddSubCell(kNoDrivers, half, kNoDriversTip, Kit::kJacartaWeb, std::nullopt, true);

    cells_[kCryptoProCell] = cryptoPro;
    cells_[kRutokenCell] = rutoken;
    cells_[kJacartaCell] = jacarta;

    cells_[kCryptoProCell]->SetSelection();
    selectedCell_ = kCryptoProCell;
    // The map iterates by key, so the enum values 0, 1, 2 set the order from top to bottom. Adding
    // to the layout also makes this widget the owner; cells_ only borrows.
    for (const auto& [type, cell] : cells_) {
        layout_->addWidget(cell);
    }
}

Core::InstallKitType KitSelectionWidget::GetInstallKit() {
    const Kit kit = GetSelectedCell()->GetSelectedSubCellType();
    // Only the Rutoken cell has a fallback; from the other cells kNoInstallKit reaches the caller.
    if (kit == InstallKitWidget::kNoInstallKit && selectedCell_ == kRutokenCell) {
        return Kit::kRutokenPlugin;
    }
    return kit;
}

InstallKitWidget* KitSelectionWidget::GetSelectedCell() {
    return cells_.at(selectedCell_);
}

void KitSelectionWidget::SetInstallKit(Core::InstallKitType kit) {
    selectedCell_ = GetCellType(kit);
}

KitSelectionWidget::KitCellType KitSelectionWidget::GetCellType(Core::InstallKitType kit) {
    switch (kit) {
        case Kit::kRutokenFull:
        case Kit::kRutokenPlugin:
            return kRutokenCell;
        case Kit::kJacartaFull:
        case Kit::kJacartaWeb:
            return kJacartaCell;
        default:
            // 0-2, and kits that no sub-cell offers: the crypto-provider cell, the one the
            // chooser opens with.
            return kCryptoProCell;
    }
}

void KitSelectionWidget::onSelectCellClicked() {
    // The clicked cell is recognised by sender(), so this works only when run by a signal. After a
    // click on the Jacarta cell, cells 0 and 1 are cleared and selectedCell_ becomes 2.
    for (const auto& [type, cell] : cells_) {
        if (cell == sender()) {
            selectedCell_ = type;
        } else {
            cell->ClearSelection();
        }
    }
}

}  // namespace Sorvane::Branch
