#pragma once

#include <QString>
#include <QWidget>
#include <map>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Sorvane::Branch {

// The list of status rows shown during the check and the configuration: one row per name,
// an icon and a Russian text made of the state's prefix and the name.
class PkgStatusWidget : public QWidget {
    Q_OBJECT

public:
    enum Status : int {
        kWaiting = 0,
        kChecking = 1,
        kNotFound = 2,
        kNeedUpdate = 3,
        kFound = 4,
        kInstalling = 5,
        kDownloading = 6,
        kDownloadFailed = 7,
        kInstallFailed = 8,
        kInstalled = 9,
        kConfigureFailed = 10,
        kFailed = 11,
        kSucceeded = 12,
    };

    struct Pkg {
        Status status = kWaiting;
        QString name;
        QWidget* row = nullptr;
        QLabel* icon = nullptr;
        QLabel* text = nullptr;
        QPushButton* updateButton = nullptr;
    };

    explicit PkgStatusWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~PkgStatusWidget() override;

    // Adds a waiting row; a name that has a row already changes nothing.
    void AddPkg(const QString& name);
    // Names without a row are ignored; `percent` is read only for kDownloading.
    void SetStatus(const QString& name, Status status, int percent);

signals:
    void UpdateClicked(QString name);

private:
    Pkg CreatePkg(const QString& name);

    QVBoxLayout* layout_ = nullptr;
    std::map<QString, Pkg> pkgs_;
};

}  // namespace Sorvane::Branch
