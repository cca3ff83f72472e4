#pragma once

#include <QStringList>

#include <string>
#include <vector>

#include "core/web_browser.h"

namespace Sorvane::Platform {

// A browser handle on macOS: discovery through Launch Services' handlers of "https:".
class WebBrowser : public Core::WebBrowser {
public:
    WebBrowser() = default;
    ~WebBrowser() override = default;

    std::vector<Type> Installed() const override;
    Type Default() const override;
    bool Init(Type type) override;
    bool Init(const std::string& name) override;
    std::vector<int> Version() override;
    // Opens an http or https address in the bound browser; other addresses are refused.
    bool Open(const std::string& url) const override;
};

// Display names of the applications handling "https:", in Launch Services' order, with Safari
// left out when another supported browser is among them.
QStringList findInstalledBrowsers();
// Whether `names` holds a supported browser other than Safari.
bool checkSupportedBrowsers(QStringList& names);

}  // namespace Sorvane::Platform
