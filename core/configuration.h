#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/callbacks.h"
#include "core/package.h"
#include "core/status.h"
#include "core/web_browser.h"

namespace Sorvane::QDependent {
class WebSignTester;
}

namespace Sorvane::Core {

// The parsed setup configuration and the workflow steps that act on it. Built by the
// reader, then only read; the steps run one at a time on the engine worker.
class Configuration {
public:
    // One browser entry of the configuration.
    struct WebBrowserCfg {
        WebBrowser::Type type = WebBrowser::Type::kNone;
        std::string name;
        std::string minimumRequiredVersion;
        std::string directDownloadUrl;
        bool mandatoryDelivery = false;
        std::shared_ptr<Package> installPackage;
    };

    using Packages = std::vector<std::shared_ptr<Package>>;

    Configuration() = default;
    ~Configuration();
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    void SetBrowserCheckUrl(const std::string& url) { browserCheckUrl_ = url; }
    void SetBrowserCheckSignUrl(const std::string& url) { browserCheckSignUrl_ = url; }
    void SetManuallyCfgUrl(const std::string& url) { manuallyCfgUrl_ = url; }
    void SetAllPackages(const Packages& packages) { allPackages_ = packages; }
    void SetCryptoProPackages(const Packages& packages) { cryptoProPackages_ = packages; }
    void SetCryptoProJacartaPackages(const Packages& packages) {
        cryptoProJacartaPackages_ = packages;
    }
    void SetCryptoProRutokenPackages(const Packages& packages) {
        cryptoProRutokenPackages_ = packages;
    }
    void SetJacartaDriverPackages(const Packages& packages) { jacartaDriverPackages_ = packages; }
    void SetRutokenDriverPackages(const Packages& packages) { rutokenDriverPackages_ = packages; }
    void SetJacartaFullPackages(const Packages& packages) { jacartaFullPackages_ = packages; }
    void SetRutokenFullPackages(const Packages& packages) { rutokenFullPackages_ = packages; }
    void SetJacartaWebPackages(const Packages& packages) { jacartaWebPackages_ = packages; }
    void SetRutokenPluginPackages(const Packages& packages) { rutokenPluginPackages_ = packages; }
    void SetCertsIssuerFilter(const std::string& filter) { certsIssuerFilter_ = filter; }
    void SetWebBrowsersCfgs(const std::vector<WebBrowserCfg>& cfgs) { webBrowsersCfgs_ = cfgs; }
    void SetRootCertsUrls(const std::vector<std::string>& urls) { rootCertsUrls_ = urls; }

    const std::string& ManuallyConfigUrl() const { return manuallyCfgUrl_; }
    // The kit's list; any value outside 0 to 9 gives every package.
    Packages GetPackages(InstallKitType kit) const;
    const std::string& GetCertsIssuerFilter() const { return certsIssuerFilter_; }
    // The install package of the first entry of that browser, or null.
    std::shared_ptr<Package> GetWebBrowserPkg(WebBrowser::Type type) const;

    // True when the package is installed; reports kFound or kNotFound.
    bool CheckPackage(const std::shared_ptr<Package>& package, const StatusCallback& callback);
    // Installs a missing package and configures it. False only for a failure that counts:
    // an installed package that fails to configure, or a mandatory one that fails.
    bool Configure(const std::shared_ptr<Package>& package, const StatusCallback& callback);
    // Adds every root certificate to the machine's trusted roots; true when all were added.
    bool InstallRootCerts();
    // True when every root certificate is already in the machine's trusted roots, trusted
    // as InstallRootCerts would trust it (also when there are none). Read-only. `cancel`, once
    // set from any thread, ends the look-ups' downloads within a moment.
    bool CheckRootCerts(const std::shared_ptr<const std::atomic<bool>>& cancel = {});
    // Where to get a newer browser when the chosen one is too old and must be replaced;
    // empty otherwise.
    std::string CheckWebBrowser();
    Status CheckWebBrowserForInstall();
    bool InstallWebBrowser(const StatusCallback& callback);
    // Opens the browser check page in the chosen browser.
    bool InstallWebBrowserExtensions();

private:
    // The tester's own unit supplies the deleter together with the object; the engine
    // never sees the class.
    using WebSignTesterPtr =
        std::unique_ptr<QDependent::WebSignTester, void (*)(QDependent::WebSignTester*)>;

    const WebBrowserCfg* FindBrowserCfg(WebBrowser::Type type) const;

    std::string browserCheckUrl_;
    std::string browserCheckSignUrl_;
    std::string manuallyCfgUrl_;
    Packages allPackages_;
    Packages cryptoProPackages_;
    Packages cryptoProJacartaPackages_;
    Packages cryptoProRutokenPackages_;
    Packages reserved7Packages_;
    Packages reserved9Packages_;
    Packages reserved8Packages_;
    Packages jacartaDriverPackages_;
    Packages rutokenDriverPackages_;
    Packages jacartaFullPackages_;
    Packages rutokenFullPackages_;
    Packages jacartaWebPackages_;
    Packages rutokenPluginPackages_;
    std::vector<WebBrowserCfg> webBrowsersCfgs_;
    std::vector<std::string> rootCertsUrls_;
    std::string certsIssuerFilter_;
    WebSignTesterPtr webSignTester_{nullptr, nullptr};
};

}  // namespace Sorvane::Core
