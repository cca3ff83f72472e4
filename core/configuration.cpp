#include "core/configuration.h"

#include <algorithm>

#include "core/global_holder.h"
#include "core/logger.h"
#include "crypto/manager.h"

#ifndef SORVANE_FALLBACK_BROWSER_URL
#error "SORVANE_FALLBACK_BROWSER_URL is a build setting (core/CMakeLists.txt)"
#endif

namespace Sorvane::Core {

namespace {

constexpr const char* kCheckingPackage = "CheckingPackage";
constexpr const char* kInstallingAndConfiguring = "InstallingAndConfiguringPackages";
constexpr const char* kInstallRootCerts = "InstallRootCerts";
constexpr const char* kCheckRootCerts = "CheckRootCerts";
constexpr const char* kInstallWebBrowserExtensions = "InstallWebBrowserExtensions";
constexpr const char* kNoInstallPackage = "install package has not found";

void Report(const StatusCallback& callback, const Package& package, Status status,
            int percent = 0) {
    if (callback) {
        callback(package.GuiName(), status, percent);
    }
}

Logger::Status Outcome(bool ok) {
    return ok ? Logger::Status::kSuccessful : Logger::Status::kUnsuccessful;
}

// The step text of the browser-install steps: the step and, when known, the browser name.
std::string BrowserStep(const char* step, WebBrowser::Type type) {
    std::string text = step;
    const std::string name = WebBrowser::ToWebBrowserName(type);
    if (!name.empty()) {
        text += ": " + name;
    }
    return text;
}

}  // namespace

Configuration::~Configuration() = default;

Configuration::Packages Configuration::GetPackages(InstallKitType kit) const {
    switch (kit) {
        case InstallKitType::kCryptoPro:
            return cryptoProPackages_;
        case InstallKitType::kCryptoProRutoken:
            return cryptoProRutokenPackages_;
        case InstallKitType::kCryptoProJacarta:
            return cryptoProJacartaPackages_;
        case InstallKitType::kRutokenFull:
            return rutokenFullPackages_;
        case InstallKitType::kRutokenPlugin:
            return rutokenPluginPackages_;
        case InstallKitType::kJacartaFull:
            return jacartaFullPackages_;
        case InstallKitType::kJacartaWeb:
            return jacartaWebPackages_;
        case InstallKitType::kReserved7:
            return reserved7Packages_;
        case InstallKitType::kReserved8:
            return reserved8Packages_;
        case InstallKitType::kReserved9:
            return reserved9Packages_;
    }
    return allPackages_;
}

const Configuration::WebBrowserCfg* Configuration::FindBrowserCfg(WebBrowser::Type type) const {
    const auto it = std::find_if(webBrowsersCfgs_.begin(), webBrowsersCfgs_.end(),
                                 [type](const WebBrowserCfg& cfg) { return cfg.type == type; });
    return it == webBrowsersCfgs_.end() ? nullptr : &*it;
}

std::shared_ptr<Package> Configuration::GetWebBrowserPkg(WebBrowser::Type type) const {
    const WebBrowserCfg* cfg = FindBrowserCfg(type);
    return cfg ? cfg->installPackage : nullptr;
}

bool Configuration::CheckPackage(const std::shared_ptr<Package>& package,
                                 const StatusCallback& callback) {
    Logger::Log(kCheckingPackage, Logger::Status::kStart, true);
    const bool installed = package->IsInstalled() == Status::kSuccess;
    // In place is not enough: a configuration step that is not known to be done is offered.
    const bool configured = installed && package->IsConfigured() == Status::kSuccess;
    Report(callback, *package,
           !installed   ? Status::kNotFound
           : configured ? Status::kFound
                        : Status::kConfigureFailed);
    Logger::Log(kCheckingPackage, Outcome(configured), true);
    return configured;
}

bool Configuration::Configure(const std::shared_ptr<Package>& package,
                              const StatusCallback& callback) {
    Logger::Log(kInstallingAndConfiguring, Logger::Status::kStart, true);

    if (package->IsInstalled() == Status::kSuccess) {
        // Present already: only a configuration step not known to be done runs, and its
        // failure counts whatever the mandatory flag says.
        const bool configured =
            package->IsConfigured() == Status::kSuccess || package->Configure() == Status::kSuccess;
        Report(callback, *package, configured ? Status::kFound : Status::kConfigureFailed);
        Logger::Log(kInstallingAndConfiguring, Outcome(configured), true);
        return configured;
    }

    const ProgressCallback progress = [&callback, &package](int percent) {
        Report(callback, *package, Status::kDownloading, percent);
    };
    const Status installed = package->Install(progress);
    Report(callback, *package, installed);
    const bool tolerated = !package->MandatoryDelivery();
    if (installed != Status::kSuccess && installed != Status::kFound) {
        Logger::Log(kInstallingAndConfiguring, Outcome(tolerated), true);
        return tolerated;
    }
    if (package->Configure() != Status::kSuccess) {
        Report(callback, *package, Status::kConfigureFailed);
        Logger::Log(kInstallingAndConfiguring, Outcome(tolerated), true);
        return tolerated;
    }
    Logger::Log(kInstallingAndConfiguring, Logger::Status::kSuccessful, true);
    return true;
}

bool Configuration::InstallRootCerts() {
    Logger::Log(kInstallRootCerts, Logger::Status::kStart, true);
    bool ok = true;
    for (const std::string& url : rootCertsUrls_) {
        // Every URL is tried; one failure does not stop the others.
        if (Crypto::Manager().AddCertToStore(url, Crypto::StoreType::kMachineRoot) !=
            Crypto::Status::kSuccess) {
            ok = false;
        }
    }
    Logger::Log(kInstallRootCerts, Outcome(ok), true);
    return ok;
}

bool Configuration::CheckRootCerts(const std::shared_ptr<const std::atomic<bool>>& cancel) {
    Logger::Log(kCheckRootCerts, Logger::Status::kStart, true);
    bool ok = true;
    for (const std::string& url : rootCertsUrls_) {
        // Each one is looked up, so that the log tells every one that is missing.
        if (!Crypto::Manager().IsCertInStore(url, Crypto::StoreType::kMachineRoot, cancel)) {
            ok = false;
        }
    }
    Logger::Log(kCheckRootCerts, Outcome(ok), true);
    return ok;
}

std::string Configuration::CheckWebBrowser() {
    const std::shared_ptr<WebBrowser> browser = GlobalHolder::ChosenWebBrowser();
    if (!browser) {
        Logger::Log("ChosenWebBrowser doues't exist", Logger::Level::kWarn, true);
        return {};
    }
    const WebBrowserCfg* cfg = FindBrowserCfg(browser->GetType());
    if (!cfg || cfg->minimumRequiredVersion.empty()) {
        return {};
    }
    const std::string step =
        "CheckWebBrowser: \"" + browser->Name() + " " + cfg->minimumRequiredVersion + "\"";
    Logger::Log(step, Logger::Status::kStart, true);

    const std::vector<int> required = ToNumbers(cfg->minimumRequiredVersion, '.');
    const std::vector<int> version = browser->Version();
    // Element by element; a prefix counts as smaller, so 120 is below 120.0.
    if (!std::lexicographical_compare(version.begin(), version.end(), required.begin(),
                                      required.end())) {
        return {};
    }
    if (cfg->mandatoryDelivery) {
        Logger::Log(step, Logger::Status::kFailed, true);
        return cfg->directDownloadUrl.empty() ? std::string(SORVANE_FALLBACK_BROWSER_URL)
                                              : cfg->directDownloadUrl;
    }
    Logger::Log(step, Logger::Status::kSuccessful, true);
    return {};
}

Status Configuration::CheckWebBrowserForInstall() {
    const WebBrowser::Type type = GlobalHolder::ChosenWebBrowserForInstalling();
    const std::string step = BrowserStep("Configuration::CheckWebBrowserForInstall", type);
    Logger::Log(step, Logger::Status::kStart, true);
    const WebBrowserCfg* cfg = FindBrowserCfg(type);
    if (!cfg || !cfg->installPackage) {
        Logger::FuncFailed(step.c_str(), kNoInstallPackage);
        return Status::kNotFound;
    }
    const Status status = cfg->installPackage->IsInstalled();
    Logger::Log(step, Outcome(status == Status::kSuccess), true);
    return status;
}

bool Configuration::InstallWebBrowser(const StatusCallback& callback) {
    const WebBrowser::Type type = GlobalHolder::ChosenWebBrowserForInstalling();
    const std::string step = BrowserStep("Configuration::InstallWebBrowser", type);
    Logger::Log(step, Logger::Status::kStart, true);
    const WebBrowserCfg* cfg = FindBrowserCfg(type);
    if (!cfg || !cfg->installPackage) {
        Logger::FuncFailed(step.c_str(), kNoInstallPackage);
        return false;
    }
    const bool ok = Configure(cfg->installPackage, callback);
    Logger::Log(step, Outcome(ok), true);
    return ok;
}

bool Configuration::InstallWebBrowserExtensions() {
    Logger::Log(kInstallWebBrowserExtensions, Logger::Status::kStart, true);
    bool ok = browserCheckUrl_.empty();
    const std::shared_ptr<WebBrowser> browser = GlobalHolder::ChosenWebBrowser();
    if (browser && !browserCheckUrl_.empty()) {
        std::string url = browserCheckUrl_;
        switch (GlobalHolder::ChosenCertType()) {
            case 1:
                url += "?p=cryptoPro";
                break;
            case 2:
                url += "?p=tavo";
                break;
            default:
                break;
        }
        ok = browser->Open(url);
    }
    Logger::Log(kInstallWebBrowserExtensions, Outcome(ok), true);
    return ok;
}

}  // namespace Sorvane::Core
