#include "core/web_browser.h"

namespace Sorvane::Core {

const std::map<WebBrowser::Type, std::string> WebBrowser::kNames_ = {
    {Type::kNone, "None"},
    {Type::kYandex, "Yandex"},
    {Type::kGoogleChrome, "Google Chrome"},
    {Type::kFirefox, "Firefox"},
    {Type::kOpera, "Opera"},
    {Type::kMicrosoftEdge, "Microsoft Edge"},
    {Type::kSafari, "Safari"},
    {Type::kAtom, "Атом"},
};

WebBrowser::Type WebBrowser::ToWebBrowserType(const std::string& name) {
    for (const auto& [type, text] : kNames_) {
        if (text == name) {
            return type;
        }
    }
    return Type::kNone;
}

std::string WebBrowser::ToWebBrowserName(Type type) {
    auto it = kNames_.find(type);
    return it == kNames_.end() ? std::string("unknown") : it->second;
}

}  // namespace Sorvane::Core
