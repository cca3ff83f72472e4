#include "branch/check_pc_screen.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "branch/browser_selection_widget.h"
#include "branch/click_guard.h"
#include "branch/kit_selection_widget.h"
#include "branch/mini_install_kit_widget.h"
#include "branch/pkg_status_widget.h"
#include "branch/styles.h"
#include "branch/ui_check_pc_screen.h"
#include "core/configuration.h"
#include "core/package.h"
#include "qdependent/core_connector.h"

namespace Sorvane::Branch {

namespace {

const char* const kConnectionRow = "Соединение с интернетом";
const char* const kRootCertsRow = "Корневые сертификаты";

// The first step's title exactly as the form sets it.
const char* const kFirstStepTitle =
    "<html>\n<head/>\n<body>\n<p style=\"line-height: 24px;\">\nШаг 1/2: Проверка ПК\n</p>\n"
    "</body>\n</html>";
const char* const kSecondStepTitle = "Шаг 2/2: Настройка ПК";

const char* const kInfoStyle =
    "background-color: #E5EEFF;border-radius: 3px;padding: 12px 16px 12px 16px;font-size: "
    "14px;font-weight: 400;color: #072D57";
const char* const kWarningStyle =
    "background-color: #FEF3E6;border-radius: 3px;padding: 12px 16px 12px 16px;font-size: "
    "14px;font-weight: 400;color: #072D57";
// How often a pending change of kit looks whether the running task has ended.
constexpr int kChangeKitWaitTickMs = 100;
// The width of the column they stand in (bodyWidgetFrame): wider, their edge is cut off.
constexpr int kPopupWidth = 523;

const char* const kConfiguringNote =
    "Выполняется настройка ПК...\nПожалуйста, не закрывайте окно программы до завершения "
    "настройки,\nт.к. это может привести к ошибкам в работе компьютера";
const char* const kStopWarning = "Настройка ПК будет остановлена после выполнения текущей операции";
const char* const kChangeKitWarning =
    "После завершения текущей операции вы сможете выбрать новый\nкриптопровайдер";
const char* const kNoConnectionWarning =
    "Установите соединение с Интернетом и запустите проверку заново";
const char* const kEmptyKitWarning =
    "В конфигурации нет пакетов для выбранного комплекта.\nНажмите «Изменить» и выберите "
    "другой комплект";
const char* const kReadyNote = "Компьютер готов к настройке рабочего места";
const char* const kFailedNote = "Не удалось настроить компьютер";
const char* const kCheckSignDescription =
    "Для проверки корректности установки сертификата ЭП и выполнения\nтестового подписания "
    "документа вы будете перенаправлены на страницу\nв браузере через 7 секунд";
const char* const kCheckSignTitle = "Шаг 3/3: Проверка ЭП";

const char* const kCryptoProFinal =
    "Компьютер настроен для работы с Крипто ПРО CSP.\nВы можете завершить настройку ПК.";
const char* const kJacartaFinal =
    "Компьютер настроен для работы с Jacarta.\nВы можете завершить настройку ПК.";
const char* const kRutokenFinal =
    "Компьютер настроен для работы с Рутокен.\nВы можете завершить настройку ПК.";

struct RowUpdate {
    PkgStatusWidget::Status status;
    int percent;
    bool hidesWarning;
};

// Engine status to row state.
std::optional<RowUpdate> ToRowUpdate(Core::Status status, int percent) {
    using Row = PkgStatusWidget::Status;
    switch (status) {
        case Core::Status::kSuccess:
            return RowUpdate{Row::kInstalled, 0, true};
        case Core::Status::kDownloadFailed:
            return RowUpdate{Row::kDownloadFailed, 0, false};
        case Core::Status::kInstallFailed:
            return RowUpdate{Row::kInstallFailed, 0, true};
        case Core::Status::kInstalling:
            return RowUpdate{Row::kInstalling, 0, false};
        case Core::Status::kConfigureFailed:
            return RowUpdate{Row::kConfigureFailed, 0, true};
        case Core::Status::kDownloading:
            if (percent < 100)
                return RowUpdate{Row::kDownloading, percent, false};
            return RowUpdate{Row::kInstalling, 0, false};
        case Core::Status::kNotFound:
            return RowUpdate{Row::kNotFound, 0, false};
        case Core::Status::kFound:
            return RowUpdate{Row::kFound, 0, false};
    }
    return std::nullopt;
}

std::optional<QString> FinalText(Core::InstallKitType kit) {
    switch (kit) {
        case Core::InstallKitType::kCryptoPro:
        case Core::InstallKitType::kCryptoProRutoken:
        case Core::InstallKitType::kCryptoProJacarta:
            return QString::fromUtf8(kCryptoProFinal);
        case Core::InstallKitType::kJacartaFull:
        case Core::InstallKitType::kJacartaWeb:
            return QString::fromUtf8(kJacartaFinal);
        case Core::InstallKitType::kRutokenFull:
        case Core::InstallKitType::kRutokenPlugin:
            return QString::fromUtf8(kRutokenFinal);
        default:
            return std::nullopt;
    }
}

// Every button of `widget` ignores presses for a moment after it appears.
void ProtectButtons(QWidget* widget) {
    for (QPushButton* button : widget->findChildren<QPushButton*>())
        ClickGuard::Protect(button);
}

QLabel* MakePopup(const char* style, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setStyleSheet(QString::fromUtf8(style));
    return label;
}

}  // namespace

// A missing bridge is a programming error; stop in every build, not only in debug ones.
#define SORVANE_REQUIRE_CONNECTOR()                                      \
    do {                                                                 \
        if (!coreConnector_)                                             \
            qFatal("check_pc_screen: assertion failed: coreConnector_"); \
    } while (false)

CheckPCScreen::CheckPCScreen(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ui_(std::make_unique<Ui::CheckPCScreen>()) {
    ui_->setupUi(this);

    Styles::SetStyle(ui_->startCheckingButton, Styles::ButtonStyle::kPrimary);
    Styles::SetStyle(ui_->startConfigureButton, Styles::ButtonStyle::kPrimary);
    Styles::SetStyle(ui_->finishConfigureButton, Styles::ButtonStyle::kPrimary);
    Styles::SetStyle(ui_->restartCheckingButton, Styles::ButtonStyle::kLink);
    Styles::SetStyle(ui_->stopConfigureButton, Styles::ButtonStyle::kLink);
    Styles::SetStyle(ui_->continueConfigureButton, Styles::ButtonStyle::kLink);
    Styles::SetStyle(ui_->checkSign, Styles::ButtonStyle::kLink);

    browserSelectionWidget_ = new BrowserSelectionWidget(ui_->browserSelectionFrame);
    ui_->browserSelectionFrameLayout->addWidget(browserSelectionWidget_);
    kitSelectionWidget_ = new KitSelectionWidget(ui_->installKitSelectionFrame);
    ui_->installKitSelectionFrameLayout->addWidget(kitSelectionWidget_);
    Styles::SetShadow(ui_->installKitSelectionFrame);

    infoPopup_ = MakePopup(kInfoStyle, ui_->messagePopupFrame);
    ui_->messagePopupFrameLayout->addWidget(infoPopup_);
    infoPopup_->setFixedWidth(kPopupWidth);
    infoPopup_->hide();
    warningPopup_ = MakePopup(kWarningStyle, ui_->messagePopupFrame);
    ui_->messagePopupFrameLayout->addWidget(warningPopup_);
    warningPopup_->setFixedWidth(kPopupWidth);
    warningPopup_->hide();

    ui_->rightFrame->hide();
    ui_->pkgStatusFrame->hide();
    ui_->messagePopupFrame->hide();
    ui_->startConfigureButton->hide();
    ui_->finishConfigureButton->hide();
    ui_->restartCheckingButton->hide();
    ui_->stopConfigureButton->hide();
    ui_->continueConfigureButton->hide();
    ui_->checkSign->hide();

    connect(ui_->startCheckingButton, &QPushButton::clicked, this,
            &CheckPCScreen::onStartCheckingButtonClicked);
    connect(ui_->restartCheckingButton, &QPushButton::clicked, this,
            &CheckPCScreen::onStartRecheckingButtonClicked);
    connect(ui_->startConfigureButton, &QPushButton::clicked, this,
            &CheckPCScreen::onStartConfigureButtonClicked);
    connect(ui_->stopConfigureButton, &QPushButton::clicked, this,
            &CheckPCScreen::onStopConfigureButtonClicked);
    connect(ui_->continueConfigureButton, &QPushButton::clicked, this,
            &CheckPCScreen::onContinueConfigureButtonClicked);
    connect(ui_->checkSign, &QPushButton::clicked, this, &CheckPCScreen::onCheckSignButtonClicked);
    connect(ui_->finishConfigureButton, &QPushButton::clicked, this, &QCoreApplication::quit);
    connect(this, &CheckPCScreen::HideWarningPopup, this, [this] { warningPopup_->hide(); });

    changeKitWait_ = new QTimer(this);
    changeKitWait_->setInterval(kChangeKitWaitTickMs);
    connect(changeKitWait_, &QTimer::timeout, this, &CheckPCScreen::OnChangeKitWaitTick);

    // The row's buttons take one another's place as the workflow goes on.
    for (QPushButton* button :
         {ui_->checkSign, ui_->continueConfigureButton, ui_->stopConfigureButton,
          ui_->restartCheckingButton, ui_->finishConfigureButton, ui_->startConfigureButton,
          ui_->startCheckingButton})
        ClickGuard::Protect(button);
    // The choices come back where the card was ("Изменить"), and a cell that opens puts its
    // tiles where the pointer is.
    ProtectButtons(kitSelectionWidget_);
    ProtectButtons(browserSelectionWidget_);
}

CheckPCScreen::~CheckPCScreen() {
    pkgGuiNames_.clear();
    coreConnector_.reset();
    ui_.reset();
}

void CheckPCScreen::SetCoreConnector(const std::shared_ptr<QDependent::CoreConnector>& connector) {
    if (connector == coreConnector_)
        return;
    coreConnector_ = connector;
    if (!coreConnector_)
        return;
    auto* bridge = coreConnector_.get();
    connect(bridge, &QDependent::CoreConnector::CfgDownloaded, this,
            &CheckPCScreen::onCfgDownloaded);
    connect(bridge, &QDependent::CoreConnector::PkgStatusUpdated, this,
            &CheckPCScreen::onPkgStatusUpdated);
    connect(bridge, &QDependent::CoreConnector::PkgsChecked, this, &CheckPCScreen::onPkgsChecked);
    connect(bridge, &QDependent::CoreConnector::PkgsConfigured, this,
            &CheckPCScreen::onPkgsConfigured);
    connect(bridge, &QDependent::CoreConnector::RootCertsInstalled, this,
            &CheckPCScreen::OnRootCertsInstalled);
    connect(bridge, &QDependent::CoreConnector::RootCertsChecked, this,
            &CheckPCScreen::onRootCertsChecked);
}

bool CheckPCScreen::GetIsConfiguring() const {
    return isConfiguring_;
}

void CheckPCScreen::CheckPC() {
    SORVANE_REQUIRE_CONNECTOR();
    const QString connection = QString::fromUtf8(kConnectionRow);

    pkgStatusWidget_ = new PkgStatusWidget(ui_->pkgStatusFrame);
    pkgStatusWidget_->AddPkg(connection);
    ui_->pkgStatusWidgetLayout->addWidget(pkgStatusWidget_);

    ui_->headerDescriptionLabel->hide();
    ui_->installKitSelectionFrame->hide();
    ui_->browserSelectionFrame->hide();
    ui_->miniInstallKitFrame->show();
    ui_->pkgStatusFrame->show();
    ui_->messagePopupFrame->show();
    ui_->startCheckingButton->hide();

    DrawMiniInstallKitWidget();

    pkgStatusWidget_->SetStatus(connection, PkgStatusWidget::Status::kChecking, 0);
    awaitingCheckResult_ = false;
    pkgsChecked_.reset();
    rootCertsChecked_.reset();
    ++pendingCfgDownloads_;
    coreConnector_->DownloadCfg();
}

void CheckPCScreen::ConfigurePC() {
    SORVANE_REQUIRE_CONNECTOR();
    ui_->headerTitleLabel->setText(QString::fromUtf8(kSecondStepTitle));
    ui_->startConfigureButton->hide();
    ui_->stopConfigureButton->show();
    isConfiguring_ = true;
    pkgsConfigured_.reset();
    rootCertsInstalled_.reset();

    for (const auto& name : pkgGuiNames_)
        pkgStatusWidget_->SetStatus(name, PkgStatusWidget::Status::kWaiting, 0);
    coreConnector_->ConfigPkgs();

    const QString rootCerts = QString::fromUtf8(kRootCertsRow);
    pkgStatusWidget_->AddPkg(rootCerts);
    pkgStatusWidget_->SetStatus(rootCerts, PkgStatusWidget::Status::kWaiting, 0);
    pkgGuiNames_.insert(rootCerts);
    coreConnector_->InstallRootCerts();
}

void CheckPCScreen::AddPkgGuiName(const std::vector<std::shared_ptr<Core::Package>>& pkgs) {
    for (const auto& pkg : pkgs) {
        const QString name = QString::fromStdString(pkg->GuiName());
        pkgStatusWidget_->AddPkg(name);
        pkgGuiNames_.insert(name);
    }
}

void CheckPCScreen::DrawMiniInstallKitWidget() {
    miniInstallKitWidget_ = new MiniInstallKitWidget(ui_->miniInstallKitFrame);
    ui_->miniInstallKitFrameLayout->addWidget(miniInstallKitWidget_);

    auto* cell = kitSelectionWidget_->GetSelectedCell();
    miniInstallKitWidget_->SetHeader(cell->GetHeaderTitle());
    switch (kitSelectionWidget_->GetInstallKit()) {
        case Core::InstallKitType::kCryptoPro:
        case Core::InstallKitType::kReserved7:
        case Core::InstallKitType::kRutokenPlugin:
        case Core::InstallKitType::kJacartaWeb:
            break;  // no drivers: the cell's title alone
        default:
            miniInstallKitWidget_->SetInstallKit(cell->GetSelectedSubCellIcon(),
                                                 new QLabel(cell->GetActiveSubCellTitle()));
            break;
    }
    miniInstallKitWidget_->SetBrowser(browserSelectionWidget_->GetBrowserIcon(),
                                      browserSelectionWidget_->GetBrowserTitle());
    connect(miniInstallKitWidget_, &MiniInstallKitWidget::ChangeKitButtonClicked, this,
            &CheckPCScreen::onChangeKitButtonClicked);
    ProtectButtons(miniInstallKitWidget_);
}

void CheckPCScreen::onStartCheckingButtonClicked() {
    ui_->rightFrame->show();
    CheckPC();
}

void CheckPCScreen::onStartRecheckingButtonClicked() {
    if (awaitingCheckResult_ || pendingCfgDownloads_ > 0)
        return;
    delete pkgStatusWidget_;
    pkgStatusWidget_ = nullptr;
    delete miniInstallKitWidget_;
    miniInstallKitWidget_ = nullptr;
    // The buttons of the previous result stay in sight but must not start anything in the
    // middle of the new check.
    SetReadyButtonsEnabled(false);
    CheckPC();
}

void CheckPCScreen::onStartConfigureButtonClicked() {
    if (awaitingCheckResult_ || pendingCfgDownloads_ > 0 || KitChoiceShown())
        return;
    infoPopup_->setText(QString::fromUtf8(kConfiguringNote));
    infoPopup_->show();
    ui_->restartCheckingButton->hide();
    emit NextStepProgressBar();
    ConfigurePC();
}

void CheckPCScreen::onStopConfigureButtonClicked() {
    ui_->stopConfigureButton->hide();
    ui_->continueConfigureButton->show();
    ShowWarning(QString::fromUtf8(kStopWarning));
    paused_ = true;
    if (coreConnector_)
        coreConnector_->PauseConfigure(true);
}

void CheckPCScreen::onContinueConfigureButtonClicked() {
    ui_->stopConfigureButton->show();
    ui_->continueConfigureButton->hide();
    paused_ = false;
    // Nothing will stop any more.
    if (warningPopup_->text() == QString::fromUtf8(kStopWarning))
        warningPopup_->hide();
    if (coreConnector_)
        coreConnector_->PauseConfigure(false);
}

void CheckPCScreen::onCheckSignButtonClicked() {
    SORVANE_REQUIRE_CONNECTOR();
    coreConnector_->FindCertsWithPrivateKey();
    ui_->miniInstallKitFrame->hide();
    ui_->pkgStatusFrame->hide();
    ui_->finishConfigureButton->hide();
    ui_->checkSign->hide();
    infoPopup_->hide();
    emit NextStepProgressBar();
    ui_->headerDescriptionLabel->setText(QString::fromUtf8(kCheckSignDescription));
    ui_->headerDescriptionLabel->show();
    ui_->headerTitleLabel->setText(QString::fromUtf8(kCheckSignTitle));
}

void CheckPCScreen::onChangeKitButtonClicked() {
    if (isConfiguring_ && !changeKitPending_) {
        if (coreConnector_)
            coreConnector_->ClearTasks();
        // With the queue dropped, only a running task can still report: without one (for
        // instance stopped after the last report) the wait would never end.
        if (coreConnector_ && coreConnector_->IsTaskRunning()) {
            ShowWarning(QString::fromUtf8(kChangeKitWarning));
            changeKitPending_ = true;
            changeKitWait_->start();
            return;
        }
    }
    ReturnToKitChoice();
}

void CheckPCScreen::OnChangeKitWaitTick() {
    // A task can end without a report that the wait looks for (its last report came before
    // the press): once nothing runs, nothing more will come.
    if (changeKitPending_ && (!coreConnector_ || !coreConnector_->IsTaskRunning()))
        ReturnToKitChoice();
}

void CheckPCScreen::ReturnToKitChoice() {
    changeKitWait_->stop();
    // The check is left: a configuration or certificate still coming must not hold the next
    // check.
    if (coreConnector_ && (pendingCfgDownloads_ > 0 || pendingCertChecks_ > 0))
        coreConnector_->AbortCfgDownload();
    changeKitPending_ = false;
    isConfiguring_ = false;
    paused_ = false;
    awaitingCheckResult_ = false;
    pkgsChecked_.reset();
    rootCertsChecked_.reset();
    pkgsConfigured_.reset();
    rootCertsInstalled_.reset();
    emit FirstStepProgressBar();

    ui_->headerTitleLabel->setText(
        QCoreApplication::translate("CheckPCScreen", kFirstStepTitle, nullptr));

    ui_->headerDescriptionLabel->show();
    ui_->installKitSelectionFrame->show();
    ui_->browserSelectionFrame->show();
    ui_->startCheckingButton->show();

    ui_->pkgStatusFrame->hide();
    infoPopup_->hide();
    warningPopup_->hide();
    ui_->messagePopupFrame->hide();
    ui_->rightFrame->hide();
    ui_->startConfigureButton->hide();
    ui_->finishConfigureButton->hide();
    ui_->restartCheckingButton->hide();
    ui_->checkSign->hide();
    ui_->stopConfigureButton->hide();
    ui_->continueConfigureButton->hide();
    SetReadyButtonsEnabled(true);

    if (coreConnector_)
        coreConnector_->PauseConfigure(false);

    delete pkgStatusWidget_;
    pkgStatusWidget_ = nullptr;
    delete miniInstallKitWidget_;
    miniInstallKitWidget_ = nullptr;
}

void CheckPCScreen::onCfgDownloaded() {
    if (pendingCfgDownloads_ > 0)
        --pendingCfgDownloads_;
    if (!coreConnector_ || KitChoiceShown() || pendingCfgDownloads_ > 0)
        return;

    const QString connection = QString::fromUtf8(kConnectionRow);
    auto cfg = coreConnector_->GetCfg();
    // A failed download leaves the bridge with the configuration of the earlier check: the
    // same object again means that this check brought none.
    if (!cfg || cfg == checkedCfg_) {
        pkgStatusWidget_->SetStatus(connection, PkgStatusWidget::Status::kNotFound, 0);
        // Whatever an earlier check offered no longer holds.
        ui_->startConfigureButton->hide();
        ui_->restartCheckingButton->hide();
        infoPopup_->hide();
        ShowWarning(QString::fromUtf8(kNoConnectionWarning));
        return;
    }

    checkedCfg_ = cfg;
    warningPopup_->hide();
    pkgStatusWidget_->SetStatus(connection, PkgStatusWidget::Status::kFound, 0);
    const auto kit = kitSelectionWidget_->GetInstallKit();
    const auto pkgs = cfg->GetPackages(kit);
    AddPkgGuiName(pkgs);
    coreConnector_->SetPkgsType(kit);
    if (pkgs.empty()) {
        // The bridge reports nothing for an empty list; say so instead of waiting forever.
        ui_->startConfigureButton->hide();
        ui_->restartCheckingButton->hide();
        infoPopup_->hide();
        ShowWarning(QString::fromUtf8(kEmptyKitWarning));
        return;
    }
    awaitingCheckResult_ = true;
    coreConnector_->CheckPkgs();

    // Packages in place are not enough: the root certificates must be trusted too.
    const QString rootCerts = QString::fromUtf8(kRootCertsRow);
    pkgStatusWidget_->AddPkg(rootCerts);
    pkgStatusWidget_->SetStatus(rootCerts, PkgStatusWidget::Status::kChecking, 0);
    pkgGuiNames_.insert(rootCerts);
    ++pendingCertChecks_;
    coreConnector_->CheckRootCerts();
}

void CheckPCScreen::onPkgStatusUpdated(QString name, Core::Status status, int percentages) {
    if (KitChoiceShown())
        return;
    if (const auto update = ToRowUpdate(status, percentages)) {
        pkgStatusWidget_->SetStatus(name, update->status, update->percent);
        // The stop warning holds while the configuration is stopped, whatever finishes.
        if (update->hidesWarning && !paused_)
            emit HideWarningPopup();
    }
    if (changeKitPending_ && status != Core::Status::kInstalling &&
        status != Core::Status::kDownloading)
        onChangeKitButtonClicked();
}

void CheckPCScreen::onPkgsChecked(bool success) {
    if (KitChoiceShown() || !awaitingCheckResult_ || pkgsChecked_)
        return;
    pkgsChecked_ = success;
    EndCheckWhenReported();
}

void CheckPCScreen::onRootCertsChecked(bool found) {
    // The look-ups run in order, so an earlier check's late report comes before the latest.
    if (pendingCertChecks_ > 0)
        --pendingCertChecks_;
    if (KitChoiceShown() || !awaitingCheckResult_ || rootCertsChecked_ || pendingCertChecks_ > 0)
        return;
    pkgStatusWidget_->SetStatus(
        QString::fromUtf8(kRootCertsRow),
        found ? PkgStatusWidget::Status::kFound : PkgStatusWidget::Status::kNotFound, 0);
    rootCertsChecked_ = found;
    EndCheckWhenReported();
}

void CheckPCScreen::EndCheckWhenReported() {
    if (!pkgsChecked_ || !rootCertsChecked_)
        return;
    const bool success = *pkgsChecked_ && *rootCertsChecked_;
    awaitingCheckResult_ = false;
    pkgsChecked_.reset();
    rootCertsChecked_.reset();
    SetReadyButtonsEnabled(true);
    if (success) {
        ShowResult(true);
        emit NextStepProgressBar();
        return;
    }
    ui_->startConfigureButton->show();
    ui_->restartCheckingButton->show();
    infoPopup_->setText(QString::fromUtf8(kReadyNote));
    infoPopup_->show();
}

void CheckPCScreen::onPkgsConfigured(bool success) {
    if (KitChoiceShown() || !isConfiguring_)
        return;
    // A pending change dropped the root-certificate step: nothing more will report.
    if (changeKitPending_) {
        ReturnToKitChoice();
        return;
    }
    pkgsConfigured_ = success;
    EndConfigurationWhenReported();
}

void CheckPCScreen::EndConfigurationWhenReported() {
    if (!pkgsConfigured_ || !rootCertsInstalled_)
        return;
    ShowResult(*pkgsConfigured_ && *rootCertsInstalled_);
}

void CheckPCScreen::ShowResult(bool success) {
    if (success) {
        if (const auto text = FinalText(kitSelectionWidget_->GetInstallKit()))
            infoPopup_->setText(*text);
    } else {
        infoPopup_->setText(QString::fromUtf8(kFailedNote));
        ui_->checkSign->hide();
    }
    infoPopup_->show();
    ui_->continueConfigureButton->hide();
    ui_->stopConfigureButton->hide();
    // A re-check that finds everything in place must not leave the way into a configuration.
    ui_->startConfigureButton->hide();
    ui_->restartCheckingButton->hide();
    ui_->finishConfigureButton->show();
    warningPopup_->hide();
    if (coreConnector_)
        coreConnector_->PauseConfigure(false);
    isConfiguring_ = false;
    paused_ = false;
    changeKitPending_ = false;
    changeKitWait_->stop();
    emit NextStepProgressBar();
}

void CheckPCScreen::OnRootCertsInstalled(bool success) {
    if (KitChoiceShown())
        return;
    pkgStatusWidget_->SetStatus(
        QString::fromUtf8(kRootCertsRow),
        success ? PkgStatusWidget::Status::kInstalled : PkgStatusWidget::Status::kInstallFailed, 0);
    if (!isConfiguring_)
        return;
    // The step that ran while a change of kit waited: the change goes ahead now.
    if (changeKitPending_) {
        ReturnToKitChoice();
        return;
    }
    rootCertsInstalled_ = success;
    EndConfigurationWhenReported();
}

void CheckPCScreen::SetReadyButtonsEnabled(bool enabled) {
    ui_->startConfigureButton->setEnabled(enabled);
    ui_->restartCheckingButton->setEnabled(enabled);
}

void CheckPCScreen::ShowWarning(const QString& text) {
    warningPopup_->setText(text);
    warningPopup_->show();
}

}  // namespace Sorvane::Branch
