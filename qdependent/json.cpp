#include "qdependent/json.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

#include "core/logger.h"
#include "core/web_browser.h"

// A broken precondition stops the process in every build, naming this unit, the function
// and the condition.
#define JSON_REQUIRE(condition, function) \
    ((condition) ? void(0) : qt_assert_x("json: " function, #condition, __FILE__, __LINE__))

namespace Sorvane::QDependent {

using Core::Configuration;
using Core::Logger;
using Core::Package;

namespace {

QJsonValue ValueOf(const QJsonObject& object, const char* key) {
    return object.value(QString::fromUtf8(key));
}

std::string ToUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

static void SetPackages(const QJsonObject& root, Configuration* cfg) {
    JSON_REQUIRE(cfg, "SetPackages");
    const QJsonValue value = ValueOf(root, "installationPackages");
    if (!value.isArray() || value.toArray().isEmpty()) {
        return;
    }
    Configuration::Packages all;
    Configuration::Packages cryptoPro;
    Configuration::Packages cryptoProJacarta;
    Configuration::Packages cryptoProRutoken;
    Configuration::Packages jacartaDriver;
    Configuration::Packages rutokenDriver;
    Configuration::Packages jacartaWeb;
    Configuration::Packages rutokenPlugin;
    Configuration::Packages jacartaFull;
    Configuration::Packages rutokenFull;

    const QJsonArray elements = value.toArray();
    for (const QJsonValue& element : elements) {
        if (!element.isObject()) {
            continue;
        }
        std::shared_ptr<Package> package = Json::CreatePkg(element.toObject());
        if (!package) {
            break;  // logged by CreatePkg; the packages read so far stay
        }
        using Tag = Core::InternalTag;
        const Tag tag = package->GetInternalTag();
        if (tag == Tag::kCryptoProCsp || tag == Tag::kCryptoProCadesPlugin) {
            cryptoPro.push_back(package);
            cryptoProJacarta.push_back(package);
            cryptoProRutoken.push_back(package);
        } else if (tag == Tag::kJcWebClient) {
            jacartaWeb.push_back(package);
            jacartaFull.push_back(package);
        } else if (tag == Tag::kRutokenPlugin) {
            rutokenPlugin.push_back(package);
            rutokenFull.push_back(package);
        } else if (tag == Tag::kJacartaClient) {
            jacartaDriver.push_back(package);
            cryptoProJacarta.push_back(package);
            jacartaFull.push_back(package);
        } else if (tag == Tag::kRutokenDrivers) {
            rutokenDriver.push_back(package);
            cryptoProRutoken.push_back(package);
            rutokenFull.push_back(package);
        }
        all.push_back(std::move(package));
    }

    cfg->SetAllPackages(all);
    cfg->SetCryptoProPackages(cryptoPro);
    cfg->SetCryptoProJacartaPackages(cryptoProJacarta);
    cfg->SetCryptoProRutokenPackages(cryptoProRutoken);
    cfg->SetJacartaDriverPackages(jacartaDriver);
    cfg->SetRutokenDriverPackages(rutokenDriver);
    cfg->SetJacartaWebPackages(jacartaWeb);
    cfg->SetRutokenPluginPackages(rutokenPlugin);
    cfg->SetJacartaFullPackages(jacartaFull);
    cfg->SetRutokenFullPackages(rutokenFull);
}

static void SetWebBrowsers(const QJsonObject& root, Configuration* cfg) {
    JSON_REQUIRE(cfg, "SetWebBrowsers");
    const QJsonValue value = ValueOf(root, "webBrowsers");
    if (!value.isArray() || value.toArray().isEmpty()) {
        return;
    }
    std::vector<Configuration::WebBrowserCfg> entries;
    const QJsonArray elements = value.toArray();
    for (const QJsonValue& element : elements) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject object = element.toObject();
        const std::string name = Json::GetString(object, "name");
        const Core::WebBrowser::Type type = Core::WebBrowser::ToWebBrowserType(name);
        if (type == Core::WebBrowser::Type::kNone) {
            continue;
        }
        Configuration::WebBrowserCfg entry;
        entry.type = type;
        entry.name = name;
        entry.minimumRequiredVersion = Json::GetString(object, "minimumRequiredVersion");
        entry.directDownloadUrl = Json::GetString(object, "directDownloadUrl");
        entry.mandatoryDelivery = Json::GetBool(object, "mandatoryDelivery");
        if (object.contains(QStringLiteral("installPackage"))) {
            entry.installPackage = Json::CreatePkg(Json::GetQJsonObj(object, "installPackage"));
        }
        entries.push_back(std::move(entry));
    }
    cfg->SetWebBrowsersCfgs(entries);
}

namespace {

// Builds the configuration from the document text; the step's start is logged already.
std::unique_ptr<Configuration> ParseCfg(std::string content, const std::string& quoted,
                                        const std::string& step) {
    // The document ends at the first NUL byte.
    const size_t nul = content.find('\0');
    if (nul != std::string::npos) {
        content.resize(nul);
    }

    // Qt's byte arrays hold at most INT_MAX bytes; no configuration comes near that.
    const bool fits = content.size() <= static_cast<size_t>(std::numeric_limits<int>::max());
    const QJsonDocument document =
        fits ? QJsonDocument::fromJson(QByteArray(content.data(), static_cast<int>(content.size())))
             : QJsonDocument();
    if (document.isNull() || !document.isObject()) {
        Logger::Log("CreateCfg: bad json content in " + quoted, Logger::Level::kError, true);
        Logger::Log(step, Logger::Status::kUnsuccessful, true);
        return nullptr;
    }
    const QJsonObject root = document.object();

    auto cfg = std::make_unique<Configuration>();
    cfg->SetBrowserCheckUrl(Json::GetString(root, "browserCheckUrl"));
    cfg->SetBrowserCheckSignUrl(Json::GetString(root, "browserCheckSignUrl"));
    cfg->SetManuallyCfgUrl(Json::GetString(root, "manuallyConfigurationUrl"));
    SetPackages(root, cfg.get());
    SetWebBrowsers(root, cfg.get());
    cfg->SetRootCertsUrls(Json::GetStrings(root, "machineRootCertsToAdd"));

    Logger::Log(step, Logger::Status::kSuccessful, true);
    return cfg;
}

}  // namespace

std::unique_ptr<Configuration> Json::CreateCfg(const std::filesystem::path& file) {
    const std::string quoted = "\"" + file.u8string() + "\"";
    const std::string step = "CreateCfg: " + quoted;
    Logger::Log(step, Logger::Status::kStart, true);

    std::ifstream in(file);
    if (!in) {
        Logger::Log("CreateCfg: unable to open " + quoted, Logger::Level::kError, true);
        Logger::Log(step, Logger::Status::kUnsuccessful, true);
        return nullptr;
    }
    return ParseCfg(
        std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, quoted,
        step);
}

std::unique_ptr<Configuration> Json::CreateCfg(const std::vector<unsigned char>& bytes,
                                               const std::filesystem::path& file) {
    const std::string quoted = "\"" + file.u8string() + "\"";
    const std::string step = "CreateCfg: " + quoted;
    Logger::Log(step, Logger::Status::kStart, true);
    return ParseCfg(std::string(bytes.begin(), bytes.end()), quoted, step);
}

std::unique_ptr<Package> Json::CreatePkg(const QJsonObject& object) {
    std::unique_ptr<Package> package = Package::Create();
    if (!package) {
        Logger::FuncFailed("CreatePkg", "no realization of Package");
        return nullptr;
    }
    std::map<std::string, std::string> additionally;
    package->SetMandatoryDelivery(GetBool(object, "mandatoryDelivery"));
    package->SetTag(GetString(object, "packageTag"));
    package->SetDisplayName(GetString(object, "displayName"));
    package->SetDisplayNameEn(GetString(object, "displayNameEn"));
    const std::string guiName = GetString(object, "guiName");
    package->SetGuiName(guiName.empty() ? package->DisplayName() : guiName);
    package->SetVersion(GetString(object, "version"));
    package->SetMinimumRequiredVersion(GetString(object, "minimumRequiredVersion"));

    if (GetString(object, "downloadType") == "http request") {
        const QJsonObject request = GetQJsonObj(object, "httpRequest");
        additionally.emplace("httpMethod", GetString(request, "method"));
        additionally.emplace("httpUrl", GetString(request, "url"));
    }

    package->SetDirectUrl(GetString(object, "directUrl"));
    package->SetInstallerName(GetString(object, "installerName"));
    package->SetInstallerFlags(GetString(object, "installerFlags"));
    package->SetMountPoint(std::filesystem::u8path(GetString(object, "mountPoint")));
    package->SetPkgName(std::filesystem::u8path(GetString(object, "pkgName")));
    package->SetExistingCheckPath(std::filesystem::u8path(GetString(object, "existingCheckPath")));

    const QJsonObject extra = GetQJsonObj(object, "additionally");
    const std::string productName = GetString(extra, "productName");
    if (!productName.empty()) {
        additionally.emplace("productName", productName);
    }
    for (const char* key : {"trustedSites", "trustedDomains", "packages"}) {
        std::string joined = GetMultiString(extra, key);
        if (!joined.empty()) {
            additionally.emplace(key, std::move(joined));
        }
    }
    package->SetAdditionally(additionally);
    return package;
}

std::string Json::GetString(const QJsonObject& object, const char* key) {
    JSON_REQUIRE(key, "Json::GetString");
    const QJsonValue value = ValueOf(object, key);
    return value.isString() ? ToUtf8(value.toString()) : std::string();
}

std::vector<std::string> Json::GetStrings(const QJsonObject& object, const char* key) {
    JSON_REQUIRE(key, "Json::GetStrings");
    std::vector<std::string> strings;
    const QJsonValue value = ValueOf(object, key);
    if (!value.isArray()) {
        return strings;
    }
    const QJsonArray elements = value.toArray();
    for (const QJsonValue& element : elements) {
        if (element.isString()) {
            strings.push_back(ToUtf8(element.toString()));
        }
    }
    return strings;
}

bool Json::GetBool(const QJsonObject& object, const char* key) {
    JSON_REQUIRE(key, "Json::GetBool");
    const QJsonValue value = ValueOf(object, key);
    return value.isBool() && value.toBool();
}

QJsonObject Json::GetQJsonObj(const QJsonObject& object, const char* key) {
    JSON_REQUIRE(key, "Json::GetQJsonObj");
    const QJsonValue value = ValueOf(object, key);
    return value.isObject() ? value.toObject() : QJsonObject();
}

std::string Json::GetMultiString(const QJsonObject& object, const char* key) {
    JSON_REQUIRE(key, "Json::GetMultiString");
    std::string joined;
    for (const std::string& text : GetStrings(object, key)) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += text;
    }
    return joined;
}

}  // namespace Sorvane::QDependent
