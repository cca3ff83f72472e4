/*
 * Finds browsers by asking Launch Services which applications handle https, matches their display
 * names against a fixed table, and opens addresses through the macOS open tool. Installed() turns
 * the names into types and Default() takes the first of them. Init() binds a type and its name to
 * the object, and Open() hands that name to the tool, so Init() has to come first.
 */
#include "platform/macos/web_browser_macos.h"

#include <QProcess>
#include <QString>
#include <QUrl>

#include <CoreFoundation/CoreFoundation.h>
#include <CoreServices/CoreServices.h>

// After the Qt headers: QCFType and, on stand-in builds, the CF conversions.
#include <QtCore/private/qcore_mac_p.h>

#include <utility>

#include "core/logger.h"
#include "platform/macos/mac_path.h"

namespace Sorvane::Core {

std::unique_ptr<WebBrowser> WebBrowser::Create() {
    return std::make_unique<Platform::WebBrowser>();
}

}  // namespace Sorvane::Core

namespace Sorvane::Platform {

namespace {

using Type = Core::WebBrowser::Type;
using Level = Core::Logger::Level;

constexpr char kSearch[] = "SearchForBrowsers: ";
constexpr char kSafari[] = "Safari";
constexpr char kSafariApp[] = "Safari.app";

// A display name may come with or without its .app extension, so both spellings are kept and
// either one matches.
struct Supported {
    Type type;
    const char* name;
    const char* bundle;
};

// The fixed order of Installed().
constexpr Supported kSupported[] = {
    {Type::kYandex, "Yandex", "Yandex.app"},
    {Type::kGoogleChrome, "Google Chrome", "Google Chrome.app"},
    {Type::kSafari, "Safari", "Safari.app"},
    {Type::kFirefox, "Firefox", "Firefox.app"},
    {Type::kOpera, "Opera", "Opera.app"},
    {Type::kMicrosoftEdge, "Microsoft Edge", "Microsoft Edge.app"},
};

void Log(const std::string& text, Level level) {
    Core::Logger::Log(text, level, true);
}

}  // namespace

bool checkSupportedBrowsers(QStringList& names) {
    for (const Supported& browser : kSupported) {
        if (browser.type == Type::kSafari) {
            continue;
        }
        // Whole entries are compared, case included: "Firefox Nightly" does not count as Firefox.
        if (names.contains(QString::fromUtf8(browser.name)) ||
            names.contains(QString::fromUtf8(browser.bundle))) {
            return true;
        }
    }
    return false;
}

QStringList findInstalledBrowsers() {
    QStringList names;
    const QCFType<CFURLRef> url = QUrl(QStringLiteral("https:")).toCFURL();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const QCFType<CFArrayRef> applications = LSCopyApplicationURLsForURL(url, kLSRolesAll);
    // Null also stands for no handler at all, so that case is logged as an error too and gives an
    // empty list.
    if (!applications) {
        Log(std::string(kSearch) + "LSCopyApplicationURLsForURL failed", Level::kError);
    } else {
        const CFIndex count = CFArrayGetCount(applications);
        for (CFIndex i = 0; i < count; ++i) {
            // Borrowed from the array, so it is not put in a QCFType, which would release a
            // reference it does not own.
            const auto application = static_cast<CFURLRef>(CFArrayGetValueAtIndex(applications, i));
            // A new holder each round: operator& exposes the slot without releasing an old value,
            // so a shared holder would leak the previous name.
            QCFType<CFStringRef> displayName;
            const OSStatus status = LSCopyDisplayNameForURL(application, &displayName);
            if (status != 0) {
                Log(std::string(kSearch) +
                        "LSCopyDisplayNameForURL failed: " + std::to_string(status),
                    Level::kError);
                continue;
            }
            const QString name = QString::fromCFString(displayName);
            Log(std::string(kSearch) + "Installed browser found: " + name.toStdString(),
                Level::kInfo);
            names.append(name);
        }
    }
#pragma GCC diagnostic pop

    // Safari and Firefox leave just Firefox; Safari beside an application that is not in the table
    // stays.
    if (names.size() > 1 && checkSupportedBrowsers(names)) {
        names.removeOne(QString::fromLatin1(kSafari));
        names.removeOne(QString::fromLatin1(kSafariApp));
    }
    return names;
}

std::vector<Type> WebBrowser::Installed() const {
    const QStringList names = findInstalledBrowsers();
    std::vector<Type> installed;
    // Walking the table instead of the names fixes the order and gives each type once: Opera,
    // Firefox becomes kFirefox, kOpera.
    for (const Supported& browser : kSupported) {
        if (names.contains(QString::fromUtf8(browser.name)) ||
            names.contains(QString::fromUtf8(browser.bundle))) {
            installed.push_back(browser.type);
        }
    }
    return installed;
}

// The first match in table order, not the default browser chosen in the system settings.
Type WebBrowser::Default() const {
    const std::vector<Type> installed = Installed();
    return installed.empty() ? Type::kNone : installed.front();
}

bool WebBrowser::Init(Type type) {
    if (type == Type::kNone) {
        type = Default();
    }
    const auto entry = kNames_.find(type);
    // Checked before anything is assigned, so a failed call leaves the earlier binding as it was.
    if (entry == kNames_.end()) {
        return false;
    }
    type_ = entry->first;
    name_ = entry->second;
    return true;
}

bool WebBrowser::Init(const std::string& name) {
    return Init(ToWebBrowserType(name));
}

std::vector<int> WebBrowser::Version() {
    return {15, 4};
}

bool WebBrowser::Open(const std::string& url) const {
    const QString address = QString::fromStdString(url);
    const QUrl parsed(address, QUrl::TolerantMode);
    // QUrl gives the scheme in lower case, so "HTTPS" passes too; an address without a scheme
    // gives an empty one and is refused.
    const QString scheme = parsed.scheme();
    if (!parsed.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Log("Open: refused address " + url + ": only http and https addresses are opened",
            Level::kError);
        return false;
    }
    // The arguments go as a list with no shell between, so spaces in "Google Chrome" need no
    // quoting. True means only that the tool was launched, not that a page was shown.
    return QProcess::startDetached(MacPath(QStringLiteral("/usr/bin/open")),
                                   {address, QStringLiteral("-a"), QString::fromStdString(name_)});
}

}  // namespace Sorvane::Platform
