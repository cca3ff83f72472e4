#pragma once

#include <QColor>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace Sorvane::Branch {

// The two-step indicator ("Проверка ПК", "Настройка ПК") of the navigation strip.
class StepProgressWidget : public QWidget {
    Q_OBJECT

public:
    enum class StepState : int {
        kDefault = 0,  // still ahead
        kFocus = 1,    // current
        kSuccess = 2,  // done
    };

    // One step: icon, title and the connector picture below it. Labels placed in a layout
    // belong to their Qt parents; the record deletes the ones never placed. Made in their
    // final parents (`frame` for icon and title, `lineParent` for the connector, none when
    // it is not shown), so that they are styled once, in the window's tree.
    struct StepIndicator {
        StepIndicator(QWidget* frame, QWidget* lineParent);
        ~StepIndicator();
        StepIndicator(const StepIndicator&) = delete;
        StepIndicator& operator=(const StepIndicator&) = delete;

        void setState(StepState state);

        QLabel* icon = nullptr;
        QLabel* title = nullptr;
        StepState state = StepState::kDefault;
        QLabel* line = nullptr;
    };

    // One table for the whole program, built during static initialisation.
    inline static const std::map<StepState, std::string> stepStateIcon_ = {
        {StepState::kDefault, ":/branch/icons/default-step.png"},
        {StepState::kFocus, ":/branch/icons/focus-step.png"},
        {StepState::kSuccess, ":/branch/icons/success-step.png"},
    };

    explicit StepProgressWidget(QWidget* parent = nullptr,
                                Qt::WindowFlags flags = Qt::WindowFlags());
    ~StepProgressWidget() override;

public slots:
    void onNextStep();
    void onFirstStep();

private:
    void DrawSteps();

    QVBoxLayout* layout_ = nullptr;
    std::vector<StepIndicator*> steps_;
    std::vector<StepIndicator*>::iterator currentStep_;
    QColor activeColor_;
    QColor inactiveColor_;
};

}  // namespace Sorvane::Branch
