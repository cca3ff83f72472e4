/*
 * Shows one kit as a header that opens and closes a row of tiles, one per variant. AddSubCell
 * fills the row, SetSelection opens the cell and picks a tile, and ClearSelection closes it but
 * remembers that tile. expanded_ holds the wanted state even while the widget is off screen;
 * showEvent then makes the children match it. Header clicks are passed on through selectCellClick,
 * while the getters give the chosen variant's type, icon and titles.
 */
#include "branch/install_kit_widget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "branch/styles.h"

namespace Sorvane::Branch {

namespace {

const QString kHeaderSheet = QStringLiteral(
    "QPushButton {background: #FFFFFF;border-style: solid;border-width: "
    "1px;border-top-right-radius: 3px;border-top-left-radius: 3px;border-bottom-right-radius: "
    "0px;border-bottom-left-radius: 0px;border-color: #DDE2E8;}");
const QString kHeaderSelectedSheet = QStringLiteral(
    "QPushButton {background: #FFFFFF;border-style: solid;border-width: "
    "1px;border-top-right-radius: 3px;border-top-left-radius: 3px;border-bottom-right-radius: "
    "0px;border-bottom-left-radius: 0px;border-color: #0A7CFF;}");
const QString kHeaderTitleSheet =
    QStringLiteral("font-family: Ubuntu;font-size: 14px;font-weight: 500;color: #072D57;");
const QString kExpandButtonSheet =
    QStringLiteral("QPushButton {border-width: 0px;background: #FFFFFF;}");
// The selector names the object, so the border applies to the options frame alone and not to the
// QFrame and QLabel children inside it. It must match the name set in the constructor.
const QString kFrameSheet = QStringLiteral(
    "QFrame#optionsFrame_ {background-color: #FAFBFC;border-style: solid;border-width: "
    "1px;border-color: #DDE2E8;border-top: none;border-top-left-radius: "
    "0px;border-top-right-radius: 0px;border-bottom-left-radius: "
    "3px;border-bottom-right-radius: 3px;}");
// Worn by a tile until it is first chosen; once it loses the choice it gets kTileUnchosenSheet
// instead.
const QString kTileNewSheet = QStringLiteral(
    "QPushButton {background: #FAFBFC;border-style: solid;border-width: 1px;border-radius: "
    "0px;border-color: #DDE2E8;}");
const QString kTileChosenSheet = QStringLiteral(
    "QPushButton {background: #FAFBFC;border-style: solid;border-width: "
    "2px;border-top-right-radius: 0px;border-top-left-radius: 0px;border-bottom-right-radius: "
    "3px;border-bottom-left-radius: 3px;border-color: #0A7CFF;}");
const QString kTileUnchosenSheet = QStringLiteral(
    "QPushButton {border-right: 1px solid #DDE2E8;border-left: none;border-top: "
    "none;border-bottom: none;}");
const QString kSubCellTitleSheet =
    QStringLiteral("font-family: Ubuntu;font-size: 12px;font-weight: 500;color: #072D57");
const QString kBadgeSheet = QStringLiteral(
    "font-family: Ubuntu;font-size: 12px;font-weight: 400;color: #E64343;background: "
    "#FEEDED;border-radius: 3px;");

const QString kExpandDown = QStringLiteral(":/branch/icons/expand-down.png");
const QString kExpandUp = QStringLiteral(":/branch/icons/expand-up.png");
const QString kAbout = QStringLiteral(":/branch/icons/about.png");

}  // namespace

// layout_ must exist before CreateHeader, which adds the header to it. The cell starts without
// tiles, so UpdateExpandButton hides the arrow.
InstallKitWidget::InstallKitWidget(const QString& title, QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout();
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    setLayout(layout_);

    CreateHeader(title);
    UpdateExpandButton();

    optionsFrame_ = new QFrame(this);
    optionsFrame_->setObjectName(QStringLiteral("optionsFrame_"));
    optionsFrame_->setFixedSize(516, 90);
    optionsFrame_->setStyleSheet(kFrameSheet);
    optionsLayout_ = new QHBoxLayout();
    optionsLayout_->setContentsMargins(0, 0, 0, 0);
    optionsLayout_->setAlignment(Qt::AlignTop);
    optionsLayout_->setSpacing(0);
    optionsFrame_->setLayout(optionsLayout_);
    layout_->addWidget(optionsFrame_, 0, Qt::AlignTop | Qt::AlignLeft);
    optionsFrame_->hide();

    // The arrow lies inside the header button and takes its own clicks, so it needs its own
    // connection; one click still runs the slot once.
    connect(header_.button, &QPushButton::clicked, this, &InstallKitWidget::onExpandButtonClicked);
    connect(header_.expandButton, &QPushButton::clicked, this,
            &InstallKitWidget::onExpandButtonClicked);
}

InstallKitWidget::~InstallKitWidget() = default;

void InstallKitWidget::CreateHeader(const QString& title) {
    header_.button = new QPushButton(this);
    header_.button->setFixedSize(516, 40);
    header_.button->setStyleSheet(kHeaderSheet);
    header_.button->setCursor(Qt::PointingHandCursor);
    header_.layout = new QHBoxLayout();
    header_.layout->setContentsMargins(16, 10, 16, 10);
    header_.layout->setSpacing(0);
    header_.button->setLayout(header_.layout);

    header_.title = new QLabel(header_.button);
    header_.title->setStyleSheet(kHeaderTitleSheet);
    header_.title->setText(title);
    header_.layout->addWidget(header_.title);

    header_.expandButton = new QPushButton(header_.button);
    header_.expandButton->setFixedSize(13, 13);
    header_.expandButton->setStyleSheet(kExpandButtonSheet);
    header_.expandButton->setIcon(Styles::Icon(kExpandDown));
    header_.expandButton->setIconSize(QSize(13, 13));
    header_.layout->addWidget(header_.expandButton);

    layout_->addWidget(header_.button);
}

// Children are shown only once the cell is on the screen (see showEvent): showing a child of a
// tree that is not yet shown styles and lays it out at once, and again when the window shows.
void InstallKitWidget::UpdateExpandButton() {
    const bool wanted = !subCells_.empty();
    // Hiding is done at once, while showing waits until the cell is visible; showEvent calls this
    // again and catches up.
    if (!wanted || isVisible()) {
        header_.expandButton->setVisible(wanted);
    }
}

void InstallKitWidget::ShowOptions() {
    optionsFrame_->show();
    // Tiles added to a closed cell were hidden explicitly, and Qt keeps such children hidden when
    // their parent is shown, so each one has to be shown itself.
    for (const auto& subCell : subCells_) {
        subCell->button->show();
    }
}

void InstallKitWidget::showEvent(QShowEvent* event) {
    // Qt marks the widget visible before it sends this event, so the isVisible test in
    // UpdateExpandButton already passes. The event can come many times; repeating these calls
    // changes nothing.
    QWidget::showEvent(event);
    UpdateExpandButton();
    if (expanded_ && !subCells_.empty()) {
        ShowOptions();
    }
}

// Appends one tile: an info mark with the tooltip, then an optional icon, an optional badge and
// the title. The options frame owns the widgets, and subCells_ owns the record pointing to them.
void InstallKitWidget::AddSubCell(const QString& title, const QSize& size, const QString& toolTip,
                                  const Core::InstallKitType& type,
                                  const std::optional<QIcon>& icon, bool notRecommended) {
    auto subCell = std::make_unique<SubCell>();
    subCell->type = type;

    subCell->button = new QPushButton(optionsFrame_);
    subCell->button->setFixedSize(size);
    subCell->button->setStyleSheet(kTileNewSheet);
    subCell->button->setCursor(Qt::PointingHandCursor);
    subCell->layout = new QVBoxLayout();
    subCell->layout->setContentsMargins(0, 10, 10, 0);
    subCell->layout->setSpacing(0);
    subCell->button->setLayout(subCell->layout);

    auto* about = new QLabel(subCell->button);
    about->setPixmap(Styles::Icon(kAbout).pixmap(QSize(18, 18)));
    about->setToolTip(toolTip);
    subCell->layout->addWidget(about, 0, Qt::AlignRight);

    subCell->content = new QFrame(subCell->button);
    subCell->layout->addWidget(subCell->content, 0, Qt::AlignTop);
    subCell->contentLayout = new QVBoxLayout();
    subCell->contentLayout->setContentsMargins(0, 0, 0, 16);
    subCell->contentLayout->setSpacing(10);
    subCell->content->setLayout(subCell->contentLayout);

    // Without an icon the record's pointer is left unset, which GetSelectedSubCellIcon tests for.
    if (icon.has_value()) {
        subCell->icon = new QLabel(subCell->content);
        subCell->icon->setFixedSize(35, 18);
        subCell->icon->setPixmap(icon->pixmap(QSize(35, 18)));
        subCell->icon->setScaledContents(true);
        subCell->icon->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        subCell->contentLayout->addWidget(subCell->icon, 0, Qt::AlignHCenter | Qt::AlignTop);
    }
    if (notRecommended) {
        subCell->badge = new QLabel(subCell->content);
        subCell->badge->setAlignment(Qt::AlignCenter);
        subCell->badge->setFixedSize(105, 20);
        subCell->badge->setStyleSheet(kBadgeSheet);
        subCell->badge->setText(QStringLiteral("Не рекомендуем"));
        // With stretch 1 the badge's row takes the spare height, and the bottom alignment puts the
        // badge next to the title.
        subCell->contentLayout->addWidget(subCell->badge, 1, Qt::AlignHCenter | Qt::AlignBottom);
    }
    subCell->title = new QLabel(subCell->content);
    subCell->title->setStyleSheet(kSubCellTitleSheet);
    subCell->title->setText(title);
    subCell->contentLayout->addWidget(subCell->title, 0, Qt::AlignCenter);

    // Taken before the move empties subCell. The record lives on the heap, so this pointer stays
    // valid for the click handler and for selectedSubCell_ when the vector grows.
    SubCell* record = subCell.get();
    optionsLayout_->addWidget(record->button);
    subCells_.push_back(std::move(subCell));

    // A closed cell hides the new tile at once, and an open one on screen shows it at once. An
    // open cell not yet on screen leaves it to showEvent.
    if (!expanded_ || isVisible()) {
        record->button->setVisible(expanded_);
    }
    UpdateExpandButton();

    connect(record->button, &QPushButton::clicked, this,
            [this, record]() { OnSubCellClicked(record); });
}

// Moves the choice to the clicked tile. The old one is restyled first, so clicking the chosen tile
// again leaves it marked. No signal is sent; the new choice is read through the getters.
void InstallKitWidget::OnSubCellClicked(SubCell* subCell) {
    if (selectedSubCell_ != nullptr) {
        selectedSubCell_->button->setStyleSheet(kTileUnchosenSheet);
    }
    selectedSubCell_ = subCell;
    selectedSubCell_->button->setStyleSheet(kTileChosenSheet);
}

void InstallKitWidget::onExpandButtonClicked() {
    // Closing here keeps the header's selected look and the chosen tile; ClearSelection is what
    // resets the look.
    if (expanded_) {
        expanded_ = false;
        header_.expandButton->setIcon(Styles::Icon(kExpandDown));
        optionsFrame_->hide();
    } else {
        SetSelection();
    }
    // Sent for opening and closing alike, and after the state has changed, so a receiver already
    // sees the new state.
    emit selectCellClick();
}

// Marks the cell as selected and opens it. The first tile is the default, but a tile chosen
// earlier is kept, so reopening a cell restores the former choice.
void InstallKitWidget::SetSelection() {
    header_.button->setStyleSheet(kHeaderSelectedSheet);
    expanded_ = true;
    active_ = true;
    header_.expandButton->setIcon(Styles::Icon(kExpandUp));
    // A cell without tiles gets the selected header only; there is nothing to open or choose.
    if (subCells_.empty()) {
        return;
    }
    if (selectedSubCell_ == nullptr) {
        selectedSubCell_ = subCells_.front().get();
    }
    selectedSubCell_->button->setStyleSheet(kTileChosenSheet);
    // Off screen only the state is recorded, and showEvent opens the options later.
    if (isVisible()) {
        ShowOptions();
    }
}

// Removes the highlight and closes the options, but keeps selectedSubCell_, so the getters go on
// returning the last choice. It sends no signal, so a handler of selectCellClick can call it
// without triggering itself.
void InstallKitWidget::ClearSelection() {
    header_.button->setStyleSheet(kHeaderSheet);
    if (selectedSubCell_ != nullptr) {
        selectedSubCell_->button->setStyleSheet(kTileUnchosenSheet);
    }
    if (expanded_) {
        expanded_ = false;
        header_.expandButton->setIcon(Styles::Icon(kExpandDown));
        optionsFrame_->hide();
    }
}

// Gives kNoInstallKit as long as no tile has been chosen, which includes a cell without tiles.
Core::InstallKitType InstallKitWidget::GetSelectedSubCellType() {
    return selectedSubCell_ != nullptr ? selectedSubCell_->type : kNoInstallKit;
}

// Returns a new parentless label that the caller has to take over. It keeps its 35 by 18 size but
// stays empty when there is no chosen tile or that tile has no icon.
QLabel* InstallKitWidget::GetSelectedSubCellIcon() const {
    auto* label = new QLabel();
    label->setFixedSize(35, 18);
    if (selectedSubCell_ != nullptr && selectedSubCell_->icon != nullptr) {
        label->setPixmap(selectedSubCell_->icon->pixmap(Qt::ReturnByValue));
    }
    return label;
}

// Makes a copy in a new parentless label for the caller, so the header's own label stays where it
// is.
QLabel* InstallKitWidget::GetHeaderTitle() const {
    auto* label = new QLabel();
    label->setText(header_.title->text());
    label->setStyleSheet(kHeaderTitleSheet);
    return label;
}

QString InstallKitWidget::GetActiveSubCellTitle() const {
    return selectedSubCell_ != nullptr ? selectedSubCell_->title->text() : QString();
}

bool InstallKitWidget::IsActive() const {
    return active_;
}

}  // namespace Sorvane::Branch
