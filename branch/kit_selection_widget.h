#pragma once

#include <QIcon>
#include <QWidget>
#include <map>

#include "branch/install_kit_widget.h"
#include "core/status.h"

class QVBoxLayout;

namespace Sorvane::Branch {

// The kit chooser: three expandable cells, one per product family; exactly one cell is
// selected and each cell remembers its chosen sub-cell.
class KitSelectionWidget : public QWidget {
    Q_OBJECT

public:
    enum KitCellType : int {
        kCryptoProCell = 0,
        kRutokenCell = 1,
        kJacartaCell = 2,
    };

    explicit KitSelectionWidget(QWidget* parent = nullptr);
    ~KitSelectionWidget() override;

    Core::InstallKitType GetInstallKit();
    InstallKitWidget* GetSelectedCell();
    // Only moves the selection; no look and no chosen sub-cell changes.
    void SetInstallKit(Core::InstallKitType kit);
    KitCellType GetCellType(Core::InstallKitType kit);
    void CreateInstallKitWidget(QWidget* parent);

private slots:
    void onSelectCellClicked();

private:
    QIcon rutokenIcon_;
    QIcon jacartaIcon_;
    std::map<KitCellType, InstallKitWidget*> cells_;
    KitCellType selectedCell_ = kCryptoProCell;
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace Sorvane::Branch
