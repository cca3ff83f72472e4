/*
 * Lays out a small card with rows for a title, a kit, a browser and a change button. The
 * constructor builds the empty rows; the setters then append ready-made labels, which pass to the
 * card through the layouts. A click on the button leaves as ChangeKitButtonClicked, and the card
 * itself changes nothing in response.
 */
#include "branch/mini_install_kit_widget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "branch/styles.h"

namespace Sorvane::Branch {

namespace {

const QString kRowTitleSheet =
    QStringLiteral("font-family: Ubuntu;font-size: 12px;font-weight: 400;color: #072D57");

// The row owns the layout after setLayout; the returned pointer is only borrowed for adding
// labels.
QHBoxLayout* RowLayout(QFrame* row) {
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    row->setLayout(layout);
    return layout;
}

}  // namespace

MiniInstallKitWidget::MiniInstallKitWidget(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout();
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(9);
    layout_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    setLayout(layout_);

    mainFrame_ = new QFrame();
    mainFrame_->setObjectName(QStringLiteral("mainFrame_"));
    mainFrame_->setFixedWidth(218);
    // The selector names this one frame because the rows and labels inside are QFrames too and
    // would otherwise each get the border.
    mainFrame_->setStyleSheet(QStringLiteral(
        "QFrame#mainFrame_ {background-color: #FFFFFF;border: 1px solid;border-color: "
        "#DDE2E8;border-radius: 2px;}"));
    Styles::SetShadow(mainFrame_);
    layout_->addWidget(mainFrame_);

    mainFrameLayout_ = new QVBoxLayout();
    mainFrameLayout_->setContentsMargins(20, 10, 10, 10);
    mainFrameLayout_->setSpacing(9);
    mainFrameLayout_->setSizeConstraint(QLayout::SetMaximumSize);
    mainFrameLayout_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mainFrame_->setLayout(mainFrameLayout_);

    headerRow_ = new QFrame();
    headerRowLayout_ = RowLayout(headerRow_);
    headerRowLayout_->setAlignment(Qt::AlignLeft);

    kitRow_ = new QFrame();
    kitRowLayout_ = RowLayout(kitRow_);
    kitRowLayout_->setSpacing(6);

    browserRow_ = new QFrame();
    browserRowLayout_ = RowLayout(browserRow_);
    browserRowLayout_->setSpacing(6);
    browserRowLayout_->setAlignment(Qt::AlignLeft);

    buttonRow_ = new QFrame();
    // 188 is what the side margins leave of the card: 218 - 20 - 10.
    buttonRow_->setFixedWidth(188);
    buttonRowLayout_ = new QHBoxLayout();
    buttonRowLayout_->setContentsMargins(0, 0, 5, 0);
    buttonRowLayout_->setSpacing(0);
    buttonRowLayout_->setAlignment(Qt::AlignRight);
    buttonRow_->setLayout(buttonRowLayout_);

    changeButton_ = new QPushButton(QStringLiteral("Изменить"));
    changeButton_->setFixedSize(80, 30);
    Styles::SetStyle(changeButton_, Styles::kLink);
    buttonRowLayout_->addWidget(changeButton_);

    mainFrameLayout_->addWidget(headerRow_);
    mainFrameLayout_->addWidget(kitRow_);
    mainFrameLayout_->addWidget(browserRow_);
    mainFrameLayout_->addWidget(buttonRow_, 0, Qt::AlignRight);

    connect(changeButton_, &QPushButton::clicked, this,
            [this]() { emit ChangeKitButtonClicked(); });
}

MiniInstallKitWidget::~MiniInstallKitWidget() = default;

void MiniInstallKitWidget::SetHeader(QLabel* title) {
    // Setters append and never replace, so a second call would put another label beside the first.
    // This title keeps the style it arrives with, unlike those of the other rows.
    headerRowLayout_->addWidget(title);
}

void MiniInstallKitWidget::SetInstallKit(QLabel* icon, QLabel* title) {
    kitRowLayout_->addWidget(icon);
    // Replaces any sheet the label brought along; title must not be null.
    title->setStyleSheet(kRowTitleSheet);
    kitRowLayout_->addWidget(title);
}

void MiniInstallKitWidget::SetBrowser(QLabel* icon, QLabel* title) {
    browserRowLayout_->addWidget(icon);
    title->setStyleSheet(kRowTitleSheet);
    browserRowLayout_->addWidget(title);
    // A row left visible without labels would still cost the card's 9-pixel spacing; a hidden one
    // takes no room.
    kitRow_->setVisible(!kitRowLayout_->isEmpty());
}

void MiniInstallKitWidget::SetButtonDisable(bool disable) {
    // A disabled button emits no clicks, so this also holds back ChangeKitButtonClicked.
    changeButton_->setDisabled(disable);
}

}  // namespace Sorvane::Branch
