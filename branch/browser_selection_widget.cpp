/*
 * Draws a strip with a button for each installed browser that has an entry in browserIconTitle_,
 * and turns a click into the process-wide choice held by Core::GlobalHolder. The constructor fills
 * the strip once and frames the browser that is already chosen, if it has a button. A click puts a
 * freshly initialised browser object into the holder and moves the frame to its button. selected_
 * is an iterator into buttons_, with buttons_.end() standing for no choice, and the two label
 * getters read it.
 */
#include "branch/browser_selection_widget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "branch/styles.h"
#include "core/global_holder.h"

namespace Sorvane::Branch {

namespace {

const QString kStripSheet = QStringLiteral(
    ".QFrame {background-color: #FAFBFC;border-radius: 3px;border-style: solid;border-width: "
    "1px;border-color: #DDE2E8;}");
const QString kButtonSheet = QStringLiteral(
    "QPushButton {border-left: none;border-right: 1px solid #DDE2E8;border-bottom: "
    "none;border-top: none;background: #FAFBFC;}QLabel {font-family: 'Nolva Group "
    "UI';font-style: normal;font-weight: 400;font-size: 14px;color: #22242B;}");
const QString kChosenButtonSheet = QStringLiteral(
    "QPushButton {border: 2px solid #0A7CFF;border-radius: 3px;background: #FAFBFC;}QLabel "
    "{font-family: 'Nolva Group UI';font-style: normal;font-weight: 400;font-size: "
    "14px;color: #0062FF;}");
const QString kTitleSheet =
    QStringLiteral("font-family: Ubuntu;font-size: 12px;font-weight: 400;color: #072D57");

QPixmap IconOf(const std::string& path, QSize size) {
    return QIcon(QString::fromStdString(path)).pixmap(size, QIcon::Normal, QIcon::Off);
}

}  // namespace

// selected_ takes its first value from buttons_, so buttons_ must stay declared before it in the
// class: members are initialised in declaration order.
BrowserSelectionWidget::BrowserSelectionWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), selected_(buttons_.end()) {
    layout_ = new QVBoxLayout();
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->setAlignment(Qt::AlignTop);
    setLayout(layout_);
    Styles::SetShadow(this);

    frame_ = new QFrame(this);
    frame_->setStyleSheet(kStripSheet);
    // Five buttons of 103 pixels, one for each entry of browserIconTitle_, take 515 of the 516; a
    // sixth would not fit.
    frame_->setFixedSize(516, 72);
    buttonsLayout_ = new QHBoxLayout();
    buttonsLayout_->setContentsMargins(0, 0, 0, 0);
    buttonsLayout_->setAlignment(Qt::AlignLeft);
    buttonsLayout_->setSpacing(0);
    frame_->setLayout(buttonsLayout_);
    layout_->addWidget(frame_);

    DrawBrowsers();
}

BrowserSelectionWidget::~BrowserSelectionWidget() = default;

// Runs once, from the constructor: a second call would append the same buttons again. Without a
// browser object the strip stays empty and nothing is selected.
void BrowserSelectionWidget::DrawBrowsers() {
    std::unique_ptr<Core::WebBrowser> browser = Core::WebBrowser::Create();
    if (!browser) {
        selected_ = buttons_.end();
        return;
    }
    const std::vector<Core::WebBrowser::Type> installed = browser->Installed();
    // The click handlers refer to their entry: the vector must never reallocate.
    buttons_.reserve(installed.size());
    for (Core::WebBrowser::Type type : installed) {
        // Kinds without a table entry are skipped, so positions in buttons_ can differ from those
        // in installed: if the second of three kinds has no entry, the third one gets index 1.
        if (QPushButton* button = CreateBrowserPushButton(type)) {
            buttons_.push_back({type, button});
        }
    }

    // Taken again after the vector was filled, because the end() stored before no longer marks its
    // end.
    selected_ = buttons_.end();
    const std::shared_ptr<Core::WebBrowser> chosen = Core::GlobalHolder::ChosenWebBrowser();
    if (chosen) {
        for (auto it = buttons_.begin(); it != buttons_.end(); ++it) {
            if (it->type == chosen->GetType()) {
                selected_ = it;
                selected_->button->setStyleSheet(kChosenButtonSheet);
                break;
            }
        }
    }

    for (size_t index = 0; index < buttons_.size(); ++index) {
        buttonsLayout_->addWidget(buttons_[index].button, 0, Qt::AlignLeft);
        connect(buttons_[index].button, &QPushButton::clicked, this,
                [this, index]() { OnBrowserClicked(index); });
    }
}

QPushButton* BrowserSelectionWidget::CreateBrowserPushButton(Core::WebBrowser::Type type) {
    auto entry = browserIconTitle_.find(type);
    if (entry == browserIconTitle_.end()) {
        return nullptr;
    }
    const QIcon icon(QString::fromStdString(entry->second.first));
    const QString title = QString::fromStdString(entry->second.second);

    // Created without a parent; it gets one when DrawBrowsers adds it to the layout of frame_.
    auto* button = new QPushButton();
    button->setFixedSize(103, 70);
    button->setStyleSheet(kButtonSheet);
    auto* buttonLayout = new QVBoxLayout();
    buttonLayout->setContentsMargins(1, 12, 1, 1);
    buttonLayout->setSpacing(12);
    button->setLayout(buttonLayout);

    auto* picture = new QLabel(button);
    picture->setFixedSize(24, 24);
    picture->setPixmap(icon.pixmap(picture->size(), QIcon::Normal, QIcon::Off));
    picture->setStyleSheet(QString());
    buttonLayout->addWidget(picture, 0, Qt::AlignHCenter | Qt::AlignTop);

    auto* titleLabel = new QLabel(button);
    // The label's own sheet takes precedence over the QLabel rules in the button sheets, so
    // restyling the button leaves the title's font and colour as they are.
    titleLabel->setStyleSheet(kTitleSheet);
    titleLabel->setText(title);
    buttonLayout->addWidget(titleLabel, 0, Qt::AlignHCenter | Qt::AlignTop);
    return button;
}

void BrowserSelectionWidget::OnBrowserClicked(size_t index) {
    std::unique_ptr<Core::WebBrowser> browser = Core::WebBrowser::Create();
    if (!browser) {
        return;
    }
    BrowserButton& entry = buttons_[index];
    // Nothing has changed up to here, so a failed Init leaves the earlier choice and its frame in
    // place.
    if (!browser->Init(entry.type)) {
        return;
    }
    Core::GlobalHolder::ChosenWebBrowser() = std::shared_ptr<Core::WebBrowser>(std::move(browser));
    // The old button is reset before the new one is framed; in the other order a click on the
    // button already chosen would remove its frame.
    if (selected_ != buttons_.end()) {
        selected_->button->setStyleSheet(kButtonSheet);
    }
    entry.button->setStyleSheet(kChosenButtonSheet);
    selected_ = buttons_.begin() + static_cast<std::ptrdiff_t>(index);
}

QLabel* BrowserSelectionWidget::GetBrowserIcon() {
    auto* label = new QLabel();
    label->setFixedSize(24, 24);
    if (selected_ != buttons_.end()) {
        // at() finds its key here, since a button is created only for a kind that has a table
        // entry.
        label->setPixmap(IconOf(browserIconTitle_.at(selected_->type).first, label->size()));
    }
    return label;
}

QLabel* BrowserSelectionWidget::GetBrowserTitle() {
    auto* label = new QLabel();
    if (selected_ != buttons_.end()) {
        label->setText(QString::fromStdString(browserIconTitle_.at(selected_->type).second));
    }
    return label;
}

}  // namespace Sorvane::Branch
