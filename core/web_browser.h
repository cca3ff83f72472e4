#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sorvane::Core {

// A handle on one installed web browser.
class WebBrowser {
public:
    enum class Type : int {
        kNone = -1,
        kYandex = 0,
        kGoogleChrome = 1,
        kFirefox = 2,
        kOpera = 3,
        kMicrosoftEdge = 4,
        kSafari = 5,
        kAtom = 6,
    };

    virtual ~WebBrowser() = default;
    // Installed supported browsers in the implementation's order of preference.
    virtual std::vector<Type> Installed() const = 0;
    virtual Type Default() const = 0;
    // kNone binds the default browser; false, handle unchanged, for a type not in kNames_.
    virtual bool Init(Type type) = 0;
    virtual bool Init(const std::string& name) = 0;
    virtual std::vector<int> Version() = 0;
    virtual bool Open(const std::string& url) const = 0;

    Type GetType() const { return type_; }
    const std::string& Name() const { return name_; }

    static std::unique_ptr<WebBrowser> Create();  // defined by the platform layer
    static Type ToWebBrowserType(const std::string& name);
    static std::string ToWebBrowserName(Type type);

    static const std::map<Type, std::string> kNames_;

protected:
    Type type_ = Type::kNone;
    std::string name_;
};

}  // namespace Sorvane::Core
