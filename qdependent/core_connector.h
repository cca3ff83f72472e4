#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/callbacks.h"
#include "core/direct_downloader.h"
#include "core/status.h"
#include "core/web_browser.h"
#include "qdependent/meta_types.h"

namespace Sorvane::Core {
class Configuration;
class Package;
}  // namespace Sorvane::Core

namespace Sorvane::QDependent {

// The one object through which the GUI drives the engine. Every operation is called on the
// GUI thread and returns at once; the work runs as a task on the engine worker, and the
// results come back as signals emitted there and delivered queued to the GUI thread.
// Must be owned by a std::shared_ptr: tasks find the bridge again through weak_from_this().
class CoreConnector : public QObject, public std::enable_shared_from_this<CoreConnector> {
    Q_OBJECT

public:
    CoreConnector();
    ~CoreConnector() override;

    std::shared_ptr<Core::Configuration> GetCfg();

    // The whole configuration download is bounded by this; the file is small.
    static constexpr int kCfgDeadlineMs_ = Core::DirectDownloader::kSmallFileDeadlineMs_;

    void DownloadCfg();
    // Ends the check's downloads posted so far (the configuration and the root-certificate
    // look-ups), the running one within a moment; each still reports (CfgDownloaded as a
    // failed download, RootCertsChecked as false). Any thread may call it.
    void AbortCfgDownload();
    void SetPkgsType(Core::InstallKitType kit);
    void CheckPkgs();
    void ConfigPkgs();
    void InstallRootCerts();
    // Read-only: whether the root certificates are already trusted; emits RootCertsChecked.
    void CheckRootCerts();
    void PauseConfigure(bool pause);
    void ClearTasks();
    // Whether the engine worker is running a task at this moment.
    bool IsTaskRunning();
    void FindCertsWithPrivateKey();
    void CheckBrowser();
    void CheckBrowserForInstall();
    void ConfigManually();
    void InstallWebBrowser();
    void InstallWebBrowserExtensions();
    static void SetWebBrowser(Core::WebBrowser::Type type);

    void EmitCfgDownloaded();
    void EmitBrowserChecked(const QString& url);
    void EmitBrowserForInstallChecked(bool installed);
    void EmitPkgStatusUpdated(QString name, Core::Status status, int percent);
    void EmitPkgsChecked(bool ok);
    void EmitPkgsConfigured(bool ok);
    void EmitRootCertsInstalled(bool ok);
    void EmitRootCertsChecked(bool ok);
    void EmitBrowserInstalled(bool ok);
    void EmitCertsFound(std::vector<std::shared_ptr<Crypto::Cert>>&& certs);

signals:
    void CfgDownloaded();
    void BrowserChecked(QString);
    void BrowserForInstallChecked(bool);
    void PkgStatusUpdated(QString, ::Sorvane::QDependent::MetaTypes::CoreStatus, int);
    void PkgsChecked(bool);
    void PkgsConfigured(bool);
    void RootCertsInstalled(bool);
    void BrowserInstalled(bool);
    void CertsFound(::Sorvane::QDependent::MetaTypes::Certs);
    void RootCertsChecked(bool);

private:
    enum class Batch { kCheck, kConfigure };

    void StartBatch(Batch kind);
    void RunPackageTask(Batch kind, std::uint32_t number, const std::shared_ptr<Core::Package>& pkg,
                        const std::shared_ptr<Core::Package>& last);
    // Logs an exception that left a package's step and shows the package as failed.
    static void ReportThrown(const char* step, const char* what, Batch kind,
                             const Core::Package& pkg, const Core::StatusCallback& callback);
    // Folds a package's result into the batch while the batch is current and has not
    // reported yet.
    void FoldResult(std::uint32_t number, bool result);
    // Marks the batch as reported; true, with its combined result in `ok`, only for the first
    // call while the batch is current.
    bool FinishBatch(std::uint32_t number, bool& ok);
    void EmitBatchResult(Batch kind, bool ok);

    std::shared_ptr<Core::Configuration> cfg_;
    // The combined result of the current batch, packed with the batch's number so that a task
    // checks that its batch is current and folds its result in one atomic step: the number in
    // the high 32 bits, bit 0 set while every package succeeded, bit 1 once it has reported.
    std::atomic<std::uint64_t> pkgsOk_;
    std::mutex cfgMutex_;
    // Set by AbortCfgDownload for the check's downloads posted before it; guarded by
    // cfgMutex_.
    std::shared_ptr<std::atomic<bool>> cfgCancel_;
};

}  // namespace Sorvane::QDependent
