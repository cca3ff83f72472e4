#pragma once

#include <QJsonObject>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/configuration.h"
#include "core/package.h"

namespace Sorvane::QDependent {

// Reads the downloaded configuration file (config.json). Missing keys and values of another
// type take their defaults; only an unreadable file or a document that is no object fails.
class Json {
public:
    Json() = delete;

    // A new configuration, or empty when the file cannot be opened or holds no JSON object.
    static std::unique_ptr<Core::Configuration> CreateCfg(const std::filesystem::path& file);
    // The same from the bytes a download received; `file` names the download in the log.
    static std::unique_ptr<Core::Configuration> CreateCfg(const std::vector<unsigned char>& bytes,
                                                          const std::filesystem::path& file);
    // A new package filled from one package object; empty without a package implementation.
    static std::unique_ptr<Core::Package> CreatePkg(const QJsonObject& object);

    // `key` must not be null in any of these.
    static std::string GetString(const QJsonObject& object, const char* key);
    // The string elements of an array, in order.
    static std::vector<std::string> GetStrings(const QJsonObject& object, const char* key);
    static bool GetBool(const QJsonObject& object, const char* key);
    static QJsonObject GetQJsonObj(const QJsonObject& object, const char* key);
    // GetStrings joined, one blank before every element that follows a non-empty text.
    static std::string GetMultiString(const QJsonObject& object, const char* key);
};

}  // namespace Sorvane::QDependent
