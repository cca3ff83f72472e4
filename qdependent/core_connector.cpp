#include "qdependent/core_connector.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/callbacks.h"
#include "core/configuration.h"
#include "core/direct_downloader.h"
#include "core/global_holder.h"
#include "core/logger.h"
#include "core/package.h"
#include "crypto/manager.h"
#include "qdependent/json.h"

namespace Sorvane::QDependent {

namespace {

constexpr std::uint64_t kOkBit = 1;
constexpr std::uint64_t kDoneBit = 2;

constexpr std::uint64_t Pack(std::uint32_t number, bool ok, bool done) {
    return (std::uint64_t{number} << 32) | (ok ? kOkBit : 0) | (done ? kDoneBit : 0);
}

constexpr std::uint32_t NumberOf(std::uint64_t state) {
    return static_cast<std::uint32_t>(state >> 32);
}

void Post(std::function<void()> task) {
    Core::GlobalHolder::GetWorker().Post(std::move(task), false);
}

// Posts a task that runs `body` with the bridge, only while the bridge still exists; queued
// tasks hold no strong reference, so they never keep it alive.
template <typename Body>
void PostForBridge(std::weak_ptr<CoreConnector> weak, Body body) {
    Post([weak = std::move(weak), body = std::move(body)] {
        if (const auto self = weak.lock()) {
            body(self);
        }
    });
}

// Turns the engine's progress reports into PkgStatusUpdated. Holds the bridge strongly, so it
// stays alive while the step that reports runs.
Core::StatusCallback MakeStatusCallback(std::shared_ptr<CoreConnector> self) {
    return [self = std::move(self)](const std::string& name, Core::Status status, int percent) {
        self->EmitPkgStatusUpdated(QString::fromUtf8(name.c_str()), status, percent);
    };
}

}  // namespace

CoreConnector::CoreConnector()
    : QObject(nullptr),
      pkgsOk_(Pack(0, true, false)),
      cfgCancel_(std::make_shared<std::atomic<bool>>(false)) {}

CoreConnector::~CoreConnector() = default;

std::shared_ptr<Core::Configuration> CoreConnector::GetCfg() {
    std::lock_guard<std::mutex> lock(cfgMutex_);
    return cfg_;
}

void CoreConnector::DownloadCfg() {
    Core::DownloadLimits limits;
    limits.deadlineMs = kCfgDeadlineMs_;
    {
        std::lock_guard<std::mutex> lock(cfgMutex_);
        limits.cancel = cfgCancel_;
    }
    Post([weak = weak_from_this(), limits] {
        const std::string url = Core::GlobalHolder::CfgJsonUrl();
        // The file is fetched even when the bridge has gone meanwhile. The configuration is
        // read from the bytes received, not from the file, which others may change.
        std::vector<unsigned char> received;
        const std::filesystem::path path = Core::DirectDownloader::DownloadFile(
            url, "config.json", Core::ProgressCallback(), limits, &received);
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (!path.empty()) {
            // An unreadable file drops the earlier configuration; a failed download keeps it.
            std::shared_ptr<Core::Configuration> cfg(Json::CreateCfg(received, path));
            std::lock_guard<std::mutex> lock(self->cfgMutex_);
            self->cfg_.swap(cfg);
            // The old configuration goes when `cfg` leaves this scope, after the lock.
        }
        self->EmitCfgDownloaded();
    });
}

void CoreConnector::AbortCfgDownload() {
    std::lock_guard<std::mutex> lock(cfgMutex_);
    cfgCancel_->store(true);
    cfgCancel_ = std::make_shared<std::atomic<bool>>(false);
}

void CoreConnector::SetPkgsType(Core::InstallKitType kit) {
    Core::GlobalHolder::ChosenInstallKit() = kit;
}

void CoreConnector::CheckPkgs() {
    StartBatch(Batch::kCheck);
}

void CoreConnector::ConfigPkgs() {
    // On the worker, ahead of the configuration's steps.
    PostForBridge(weak_from_this(), [](const std::shared_ptr<CoreConnector>&) {
        Core::Package::ConfigurationStarts();
    });
    StartBatch(Batch::kConfigure);
}

void CoreConnector::StartBatch(Batch kind) {
    // Only the GUI thread numbers batches; tasks of the earlier batch see the new number and
    // stop folding and reporting.
    const std::uint32_t number = NumberOf(pkgsOk_.load()) + 1;
    pkgsOk_.store(Pack(number, true, false));

    const std::shared_ptr<Core::Configuration> cfg = GetCfg();
    if (!cfg) {
        // No configuration to take a package list from: the batch fails, reported once.
        PostForBridge(weak_from_this(), [kind, number](const std::shared_ptr<CoreConnector>& self) {
            bool ok = false;
            if (self->FinishBatch(number, ok)) {
                self->EmitBatchResult(kind, false);
            }
        });
        return;
    }

    const std::vector<std::shared_ptr<Core::Package>> pkgs =
        cfg->GetPackages(Core::GlobalHolder::ChosenInstallKit());
    if (pkgs.empty()) {
        return;
    }
    const std::shared_ptr<Core::Package> last = pkgs.back();
    for (const auto& pkg : pkgs) {
        PostForBridge(weak_from_this(),
                      [kind, number, pkg, last](const std::shared_ptr<CoreConnector>& self) {
                          self->RunPackageTask(kind, number, pkg, last);
                      });
    }
}

void CoreConnector::RunPackageTask(Batch kind, std::uint32_t number,
                                   const std::shared_ptr<Core::Package>& pkg,
                                   const std::shared_ptr<Core::Package>& last) {
    const std::shared_ptr<Core::Configuration> cfg = GetCfg();
    if (!cfg) {
        bool ok = false;
        if (FinishBatch(number, ok)) {
            EmitBatchResult(kind, false);
        }
        return;
    }

    const Core::StatusCallback callback = MakeStatusCallback(shared_from_this());
    const char* const step = kind == Batch::kCheck ? "CheckPackage" : "Configure";
    bool result = false;
    // A step that throws fails its package; the batch goes on and still reports.
    try {
        result = kind == Batch::kCheck ? cfg->CheckPackage(pkg, callback)
                                       : cfg->Configure(pkg, callback);
    } catch (const std::exception& e) {
        ReportThrown(step, e.what(), kind, *pkg, callback);
    } catch (...) {
        ReportThrown(step, "unknown exception", kind, *pkg, callback);
    }
    FoldResult(number, result);

    if (pkg.get() == last.get()) {
        bool ok = false;
        if (FinishBatch(number, ok)) {
            EmitBatchResult(kind, ok);
        }
    }
}

void CoreConnector::ReportThrown(const char* step, const char* what, Batch kind,
                                 const Core::Package& pkg, const Core::StatusCallback& callback) {
    Core::Logger::FuncFailed(step, what);
    try {
        callback(pkg.GuiName(),
                 kind == Batch::kCheck ? Core::Status::kNotFound : Core::Status::kInstallFailed, 0);
    } catch (...) {
        // The row stays as it was; the batch's result still goes out.
    }
}

void CoreConnector::FoldResult(std::uint32_t number, bool result) {
    if (result) {
        return;
    }
    std::uint64_t state = pkgsOk_.load();
    while (NumberOf(state) == number && !(state & kDoneBit) &&
           !pkgsOk_.compare_exchange_weak(state, state & ~kOkBit)) {
    }
}

bool CoreConnector::FinishBatch(std::uint32_t number, bool& ok) {
    std::uint64_t state = pkgsOk_.load();
    while (NumberOf(state) == number && !(state & kDoneBit)) {
        if (pkgsOk_.compare_exchange_weak(state, state | kDoneBit)) {
            ok = (state & kOkBit) != 0;
            return true;
        }
    }
    return false;
}

void CoreConnector::EmitBatchResult(Batch kind, bool ok) {
    if (kind == Batch::kCheck) {
        EmitPkgsChecked(ok);
    } else {
        EmitPkgsConfigured(ok);
    }
}

void CoreConnector::InstallRootCerts() {
    PostForBridge(weak_from_this(), [](const std::shared_ptr<CoreConnector>& self) {
        const auto cfg = self->GetCfg();
        bool ok = false;
        // The screen waits for this report to end the configuration: it goes out also when
        // the step throws.
        try {
            ok = cfg && cfg->InstallRootCerts();
        } catch (const std::exception& e) {
            Core::Logger::FuncFailed("InstallRootCerts", e.what());
        } catch (...) {
            Core::Logger::FuncFailed("InstallRootCerts", "unknown exception");
        }
        self->EmitRootCertsInstalled(ok);
    });
}

void CoreConnector::CheckRootCerts() {
    std::shared_ptr<const std::atomic<bool>> cancel;
    {
        std::lock_guard<std::mutex> lock(cfgMutex_);
        cancel = cfgCancel_;
    }
    PostForBridge(weak_from_this(), [cancel](const std::shared_ptr<CoreConnector>& self) {
        const auto cfg = self->GetCfg();
        bool ok = false;
        // The check waits for this report: it goes out also when the step throws.
        try {
            ok = cfg && cfg->CheckRootCerts(cancel);
        } catch (const std::exception& e) {
            Core::Logger::FuncFailed("CheckRootCerts", e.what());
        } catch (...) {
            Core::Logger::FuncFailed("CheckRootCerts", "unknown exception");
        }
        self->EmitRootCertsChecked(ok);
    });
}

void CoreConnector::PauseConfigure(bool pause) {
    Core::GlobalHolder::GetWorker().Pause(pause);
}

void CoreConnector::ClearTasks() {
    Core::GlobalHolder::GetWorker().ClearTasks();
}

bool CoreConnector::IsTaskRunning() {
    return Core::GlobalHolder::GetWorker().IsBusy();
}

void CoreConnector::FindCertsWithPrivateKey() {
    PostForBridge(weak_from_this(), [](const std::shared_ptr<CoreConnector>& self) {
        emit self->CertsFound(Crypto::Manager().EnumCertsWithPrivateKey());
    });
}

void CoreConnector::CheckBrowser() {
    PostForBridge(weak_from_this(), [](const std::shared_ptr<CoreConnector>& self) {
        const auto cfg = self->GetCfg();
        self->EmitBrowserChecked(cfg ? QString::fromStdString(cfg->CheckWebBrowser()) : QString());
    });
}

void CoreConnector::CheckBrowserForInstall() {
    PostForBridge(weak_from_this(), [](const std::shared_ptr<CoreConnector>& self) {
        const auto cfg = self->GetCfg();
        self->EmitBrowserForInstallChecked(cfg && cfg->CheckWebBrowserForInstall() ==
                                                      Core::Status::kSuccess);
    });
}

void CoreConnector::ConfigManually() {
    PostForBridge(weak_from_this(), [](const std::shared_ptr<CoreConnector>& self) {
        const std::shared_ptr<Core::WebBrowser> browser = Core::GlobalHolder::ChosenWebBrowser();
        const auto cfg = self->GetCfg();
        if (browser && cfg && !cfg->ManuallyConfigUrl().empty()) {
            browser->Open(cfg->ManuallyConfigUrl());
            return;
        }
        Core::Logger::Log(Core::Logger::ToPrefix({"operator()"}) + "no browser or link",
                          Core::Logger::Level::kWarn, true);
    });
}

void CoreConnector::InstallWebBrowser() {
    PostForBridge(weak_from_this(), [](const std::shared_ptr<CoreConnector>& self) {
        const auto cfg = self->GetCfg();
        self->EmitBrowserInstalled(cfg && cfg->InstallWebBrowser(MakeStatusCallback(self)));
    });
}

void CoreConnector::InstallWebBrowserExtensions() {
    PostForBridge(weak_from_this(), [](const std::shared_ptr<CoreConnector>& self) {
        if (const auto cfg = self->GetCfg()) {
            cfg->InstallWebBrowserExtensions();
        }
    });
}

void CoreConnector::SetWebBrowser(Core::WebBrowser::Type type) {
    std::shared_ptr<Core::WebBrowser>& chosen = Core::GlobalHolder::ChosenWebBrowser();
    if (chosen && chosen->GetType() == type) {
        return;
    }
    std::unique_ptr<Core::WebBrowser> browser = Core::WebBrowser::Create();
    if (browser && browser->Init(type)) {
        chosen = std::move(browser);
    }
}

void CoreConnector::EmitCfgDownloaded() {
    emit CfgDownloaded();
}

void CoreConnector::EmitBrowserChecked(const QString& url) {
    emit BrowserChecked(url);
}

void CoreConnector::EmitBrowserForInstallChecked(bool installed) {
    emit BrowserForInstallChecked(installed);
}

void CoreConnector::EmitPkgStatusUpdated(QString name, Core::Status status, int percent) {
    emit PkgStatusUpdated(name, status, percent);
}

void CoreConnector::EmitPkgsChecked(bool ok) {
    emit PkgsChecked(ok);
}

void CoreConnector::EmitPkgsConfigured(bool ok) {
    emit PkgsConfigured(ok);
}

void CoreConnector::EmitRootCertsInstalled(bool ok) {
    emit RootCertsInstalled(ok);
}

void CoreConnector::EmitRootCertsChecked(bool ok) {
    emit RootCertsChecked(ok);
}

void CoreConnector::EmitBrowserInstalled(bool ok) {
    emit BrowserInstalled(ok);
}

void CoreConnector::EmitCertsFound(std::vector<std::shared_ptr<Crypto::Cert>>&& certs) {
    emit CertsFound(certs);
}

}  // namespace Sorvane::QDependent

// The meta-object code stays in this object file, so code that only needs another class of
// the library does not pull in the bridge and the engine it drives.
#include "moc_core_connector.cpp"
