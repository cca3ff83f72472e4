#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/status.h"
#include "core/web_browser.h"
#include "core/worker.h"

namespace Sorvane::QDependent {
class Application;
}
namespace Sorvane::Crypto {
class Cert;
}

namespace Sorvane::Core {

// Process-wide state shared by the layers. Takes no locks: fields are written on the GUI
// thread before the work that reads them is posted.
class GlobalHolder {
public:
    static void SetApp(QDependent::Application* app);
    static QDependent::Application* App();
    static bool& AdminRigths();
    static std::string& Guid();
    static std::string& Fingerprint();
    static std::filesystem::path& DataDir();
    static std::filesystem::path& DownloadDir();
    static Worker& GetWorker();
    static std::shared_ptr<WebBrowser>& ChosenWebBrowser();
    static WebBrowser::Type& ChosenWebBrowserForInstalling();
    static int& ChosenCertType();
    static std::shared_ptr<Crypto::Cert>& ChosenCert();
    static InstallKitType& ChosenInstallKit();
    static std::string& CfgJsonUrl();
    static std::string& LogsSendingUrl();

private:
    GlobalHolder();
    ~GlobalHolder();
    static GlobalHolder& Instance();

    QDependent::Application* app_ = nullptr;
    bool adminRights_ = false;
    std::string guid_;
    std::string fingerprint_;
    std::filesystem::path dataDir_;
    std::filesystem::path downloadDir_;
    std::unique_ptr<Worker> worker_;
    std::string cfgJsonUrl_;
    std::string logsSendingUrl_;
    std::shared_ptr<WebBrowser> chosenWebBrowser_;
    WebBrowser::Type chosenWebBrowserForInstalling_ = WebBrowser::Type::kNone;
    int chosenCertType_ = 0;
    std::shared_ptr<Crypto::Cert> chosenCert_;
    InstallKitType chosenInstallKit_ = InstallKitType::kCryptoPro;
};

}  // namespace Sorvane::Core
