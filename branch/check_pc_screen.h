#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/status.h"

class QLabel;
class QTimer;

namespace Ui {
class CheckPCScreen;
}

namespace Sorvane::Core {
class Configuration;
class Package;
}  // namespace Sorvane::Core

namespace Sorvane::QDependent {
class CoreConnector;
}

namespace Sorvane::Branch {

class KitSelectionWidget;
class BrowserSelectionWidget;
class MiniInstallKitWidget;
class PkgStatusWidget;

// The one workflow screen: kit and browser choice, the check, the configuration and the
// final result. Talks to the engine only through the bridge.
class CheckPCScreen : public QWidget {
    Q_OBJECT

public:
    CheckPCScreen(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CheckPCScreen() override;

    void SetCoreConnector(const std::shared_ptr<QDependent::CoreConnector>& connector);
    bool GetIsConfiguring() const;

signals:
    void NextStepProgressBar();
    void FirstStepProgressBar();
    void HideWarningPopup();

private slots:
    void onStartCheckingButtonClicked();
    void onStartRecheckingButtonClicked();
    void onStartConfigureButtonClicked();
    void onStopConfigureButtonClicked();
    void onContinueConfigureButtonClicked();
    void onCheckSignButtonClicked();
    void onChangeKitButtonClicked();
    void onCfgDownloaded();
    void onPkgStatusUpdated(QString name, Sorvane::Core::Status status, int percentages);
    void onPkgsChecked(bool success);
    void onPkgsConfigured(bool success);
    void OnRootCertsInstalled(bool success);
    void onRootCertsChecked(bool found);

private:
    void CheckPC();
    void ConfigurePC();
    void AddPkgGuiName(const std::vector<std::shared_ptr<Core::Package>>& pkgs);
    void DrawMiniInstallKitWidget();
    void ReturnToKitChoice();
    void OnChangeKitWaitTick();
    void ShowResult(bool success);
    void EndConfigurationWhenReported();
    void EndCheckWhenReported();
    void SetReadyButtonsEnabled(bool enabled);
    void ShowWarning(const QString& text);
    bool KitChoiceShown() const { return pkgStatusWidget_ == nullptr; }

    std::unique_ptr<Ui::CheckPCScreen> ui_;
    KitSelectionWidget* kitSelectionWidget_ = nullptr;
    BrowserSelectionWidget* browserSelectionWidget_ = nullptr;
    MiniInstallKitWidget* miniInstallKitWidget_ = nullptr;
    PkgStatusWidget* pkgStatusWidget_ = nullptr;
    std::shared_ptr<QDependent::CoreConnector> coreConnector_;
    std::set<QString> pkgGuiNames_;
    QLabel* warningPopup_ = nullptr;
    QLabel* infoPopup_ = nullptr;
    bool isConfiguring_ = false;
    bool changeKitPending_ = false;
    bool paused_ = false;
    // Runs while a change of kit waits for the running task.
    QTimer* changeKitWait_ = nullptr;

    // A configuration ends when both the package batch and the root-certificate step have
    // reported; until then each result waits here.
    std::optional<bool> pkgsConfigured_;
    std::optional<bool> rootCertsInstalled_;
    // The configuration the last successful check brought.
    std::shared_ptr<Core::Configuration> checkedCfg_;

    // Telling runs apart: a configuration download that was still under way when the user
    // went back to the kit choice answers later, possibly while the next check waits; only
    // the answer to the latest download counts. A check result counts only while this
    // screen's check batch is out (the bridge itself drops results of superseded batches).
    int pendingCfgDownloads_ = 0;
    // Root-certificate look-ups posted and not yet reported; only the last one's report counts.
    int pendingCertChecks_ = 0;
    bool awaitingCheckResult_ = false;
    // A check ends when both the package batch and the root-certificate look-up have
    // reported.
    std::optional<bool> pkgsChecked_;
    std::optional<bool> rootCertsChecked_;
};

}  // namespace Sorvane::Branch
