#include "core/global_holder.h"

namespace Sorvane::Core {

GlobalHolder::GlobalHolder() : worker_(std::make_unique<Worker>()) {}

GlobalHolder::~GlobalHolder() = default;

GlobalHolder& GlobalHolder::Instance() {
    static GlobalHolder instance;
    return instance;
}

void GlobalHolder::SetApp(QDependent::Application* app) {
    Instance().app_ = app;
}
QDependent::Application* GlobalHolder::App() {
    return Instance().app_;
}
bool& GlobalHolder::AdminRigths() {
    return Instance().adminRights_;
}
std::string& GlobalHolder::Guid() {
    return Instance().guid_;
}
std::string& GlobalHolder::Fingerprint() {
    return Instance().fingerprint_;
}
std::filesystem::path& GlobalHolder::DataDir() {
    return Instance().dataDir_;
}
std::filesystem::path& GlobalHolder::DownloadDir() {
    return Instance().downloadDir_;
}
Worker& GlobalHolder::GetWorker() {
    return *Instance().worker_;
}
std::shared_ptr<WebBrowser>& GlobalHolder::ChosenWebBrowser() {
    return Instance().chosenWebBrowser_;
}
WebBrowser::Type& GlobalHolder::ChosenWebBrowserForInstalling() {
    return Instance().chosenWebBrowserForInstalling_;
}
int& GlobalHolder::ChosenCertType() {
    return Instance().chosenCertType_;
}
std::shared_ptr<Crypto::Cert>& GlobalHolder::ChosenCert() {
    return Instance().chosenCert_;
}
InstallKitType& GlobalHolder::ChosenInstallKit() {
    return Instance().chosenInstallKit_;
}
std::string& GlobalHolder::CfgJsonUrl() {
    return Instance().cfgJsonUrl_;
}
std::string& GlobalHolder::LogsSendingUrl() {
    return Instance().logsSendingUrl_;
}

}  // namespace Sorvane::Core
