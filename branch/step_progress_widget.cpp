/*
 * Builds two step rows in a column and moves a highlight along them. The constructor lays out the
 * rows and focuses the first; onNextStep marks the current row done and focuses the following one,
 * and onFirstStep starts over. Both go through setState, which changes a row's title style, icon
 * and connector together. currentStep_ is an iterator into steps_, so steps_ must not grow once it
 * is set.
 */
#include "branch/step_progress_widget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "branch/styles.h"

namespace Sorvane::Branch {

namespace {

const char* const kRegularTitle =
    "font-family: Ubuntu;font-size: 14px;font-weight: 400;line-height: 20px;"
    "letter-spacing: 0px;text-align: left;color: #1D3F66;";
const char* const kFocusTitle =
    "font-family: Ubuntu;font-size: 14px;font-weight: 500;line-height: 20px;"
    "letter-spacing: 0px;text-align: left;color: #072D57";

}  // namespace

StepProgressWidget::StepIndicator::StepIndicator(QWidget* frame, QWidget* lineParent) {
    icon = new QLabel(frame);
    title = new QLabel(frame);
    line = new QLabel(lineParent);
    // The three labels must exist by now, since setState writes to each of them.
    setState(StepState::kDefault);
}

// A label with a parent is left to that parent. Of the two steps, only the second one's connector
// has none and is deleted here.
StepProgressWidget::StepIndicator::~StepIndicator() {
    for (QLabel* label : {icon, title, line}) {
        if (label != nullptr && label->parent() == nullptr) {
            delete label;
        }
    }
}

void StepProgressWidget::StepIndicator::setState(StepState newState) {
    state = newState;
    title->setStyleSheet(
        QString::fromLatin1(newState == StepState::kFocus ? kFocusTitle : kRegularTitle));
    // at() throws std::out_of_range for a state without an entry in the icon table.
    const QString iconPath = QString::fromStdString(stepStateIcon_.at(newState));
    icon->setPixmap(Styles::Icon(iconPath).pixmap(QSize(20, 20), QIcon::Normal, QIcon::Off));
    const QString linePath = newState == StepState::kSuccess
                                 ? QStringLiteral(":/branch/icons/focus-line.png")
                                 : QStringLiteral(":/branch/icons/default-line.png");
    line->setPixmap(Styles::Icon(linePath).pixmap(QSize(131, 60), QIcon::Normal, QIcon::Off));
}

StepProgressWidget::StepProgressWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), activeColor_("#0A7CFF"), inactiveColor_("#B7C2CE") {
    layout_ = new QVBoxLayout();
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setLayout(layout_);
    DrawSteps();
    // Taken only after DrawSteps has filled the vector, as push_back can invalidate iterators.
    currentStep_ = steps_.begin();
    (*currentStep_)->setState(StepState::kFocus);
}

StepProgressWidget::~StepProgressWidget() {
    // This body runs before QWidget's destructor deletes the child widgets, so the records can
    // still ask their labels for a parent.
    for (StepIndicator* step : steps_) {
        delete step;
    }
}

void StepProgressWidget::DrawSteps() {
    for (int index = 0; index < 2; ++index) {
        auto* stepLayout = new QHBoxLayout();
        stepLayout->setAlignment(Qt::AlignLeft);
        stepLayout->setContentsMargins(0, 0, 0, 0);
        auto* frame = new QFrame(this);
        auto* step = new StepIndicator(frame, index == 0 ? this : nullptr);
        steps_.push_back(step);
        frame->setLayout(stepLayout);
        stepLayout->addWidget(step->icon);
        stepLayout->addWidget(step->title);
        layout_->addWidget(frame);
        if (index == 0) {
            layout_->addWidget(step->line);  // the connector between the two steps
        }
    }
    steps_[0]->title->setText(QStringLiteral("Проверка ПК"));
    steps_[1]->title->setText(QStringLiteral("Настройка ПК"));
}

// At the last step the position stays put: the first call gives done and current, the second done
// and done, and further calls leave it so.
void StepProgressWidget::onNextStep() {
    (*currentStep_)->setState(StepState::kSuccess);
    if (currentStep_ + 1 != steps_.end()) {
        ++currentStep_;
        (*currentStep_)->setState(StepState::kFocus);
    }
}

void StepProgressWidget::onFirstStep() {
    for (StepIndicator* step : steps_) {
        step->setState(StepState::kDefault);
    }
    currentStep_ = steps_.begin();
    (*currentStep_)->setState(StepState::kFocus);
}

}  // namespace Sorvane::Branch
