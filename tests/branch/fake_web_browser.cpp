#include "fake_web_browser.h"

#include <memory>

#include "core/global_holder.h"

namespace Sorvane::Branch::Testing {

std::vector<Core::WebBrowser::Type> SimulatedMac::installed;
std::set<Core::WebBrowser::Type> SimulatedMac::refused;
bool SimulatedMac::noFactory = false;
int SimulatedMac::created = 0;

void SimulatedMac::Reset(std::vector<Core::WebBrowser::Type> browsers) {
    installed = std::move(browsers);
    refused.clear();
    noFactory = false;
    created = 0;
}

namespace {

class SimulatedBrowser : public Core::WebBrowser {
public:
    std::vector<Type> Installed() const override { return SimulatedMac::installed; }
    Type Default() const override {
        return SimulatedMac::installed.empty() ? Type::kNone : SimulatedMac::installed.front();
    }
    bool Init(Type type) override {
        if (kNames_.count(type) == 0 || SimulatedMac::refused.count(type) != 0) {
            return false;
        }
        type_ = type;
        name_ = ToWebBrowserName(type);
        return true;
    }
    bool Init(const std::string& name) override { return Init(ToWebBrowserType(name)); }
    std::vector<int> Version() override { return {}; }
    bool Open(const std::string&) const override { return false; }
};

}  // namespace

void ChooseBrowser(Core::WebBrowser::Type type) {
    if (type == Core::WebBrowser::Type::kNone) {
        Core::GlobalHolder::ChosenWebBrowser().reset();
        return;
    }
    auto browser = std::make_shared<SimulatedBrowser>();
    browser->Init(type);
    Core::GlobalHolder::ChosenWebBrowser() = browser;
}

}  // namespace Sorvane::Branch::Testing

namespace Sorvane::Core {

std::unique_ptr<WebBrowser> WebBrowser::Create() {
    using Branch::Testing::SimulatedMac;
    if (SimulatedMac::noFactory) {
        return nullptr;
    }
    ++SimulatedMac::created;
    return std::make_unique<Branch::Testing::SimulatedBrowser>();
}

}  // namespace Sorvane::Core
