#pragma once

#include <QIcon>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "core/status.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Sorvane::Branch {

// One expandable cell of the kit chooser: a header bar and a row of sub-cells, one per kit.
class InstallKitWidget : public QWidget {
    Q_OBJECT

public:
    // The kit number that stands for "no kit chosen".
    static constexpr Core::InstallKitType kNoInstallKit = static_cast<Core::InstallKitType>(10);

    struct Header {
        QPushButton* button = nullptr;  // the whole header bar
        QHBoxLayout* layout = nullptr;
        QLabel* title = nullptr;
        QPushButton* expandButton = nullptr;
    };

    struct SubCell {
        Core::InstallKitType type = kNoInstallKit;
        QPushButton* button = nullptr;  // the whole tile
        QVBoxLayout* layout = nullptr;
        QFrame* content = nullptr;
        QVBoxLayout* contentLayout = nullptr;
        QLabel* icon = nullptr;  // null without a picture
        QLabel* title = nullptr;
        QLabel* badge = nullptr;  // null unless not recommended
    };

    explicit InstallKitWidget(const QString& title, QWidget* parent = nullptr);
    ~InstallKitWidget() override;

    void AddSubCell(const QString& title, const QSize& size, const QString& toolTip,
                    const Core::InstallKitType& type, const std::optional<QIcon>& icon,
                    bool notRecommended);
    // Selects and expands the cell; a cell never chosen in chooses its first sub-cell.
    void SetSelection();
    // Unselects and collapses the cell; its chosen sub-cell is kept.
    void ClearSelection();

    Core::InstallKitType GetSelectedSubCellType();
    // New parentless labels that the caller owns.
    QLabel* GetSelectedSubCellIcon() const;
    QLabel* GetHeaderTitle() const;
    QString GetActiveSubCellTitle() const;
    bool IsActive() const;

signals:
    void selectCellClick();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onExpandButtonClicked();

private:
    void CreateHeader(const QString& title);
    void UpdateExpandButton();
    void ShowOptions();
    void OnSubCellClicked(SubCell* subCell);

    QVBoxLayout* layout_ = nullptr;
    QFrame* optionsFrame_ = nullptr;
    QHBoxLayout* optionsLayout_ = nullptr;
    Header header_;
    std::vector<std::unique_ptr<SubCell>> subCells_;
    bool expanded_ = false;
    bool active_ = false;
    SubCell* selectedSubCell_ = nullptr;
};

}  // namespace Sorvane::Branch
