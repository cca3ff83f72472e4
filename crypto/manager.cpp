#include "crypto/manager.h"

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <system_error>

#include "core/direct_downloader.h"
#include "core/logger.h"
#include "crypto/hex.h"
#include "crypto/system_manager.h"

namespace Sorvane::Crypto {

using Core::Logger;

namespace {

constexpr size_t kTextReserve = 256;
constexpr size_t kListReserve = 8;

void Trace(const std::string& text) {
    Logger::Log(text, Logger::Level::kTrace, true);
}

void Error(const std::string& text) {
    Logger::Log(text, Logger::Level::kError, true);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The file name of a certificate URL: the text after its last '/', or the whole URL when
// there is no '/' or nothing follows it.
std::string FileNameOf(const std::string& url) {
    const size_t slash = url.find_last_of('/');
    if (slash == std::string::npos || slash + 1 == url.size()) {
        return url;
    }
    return url.substr(slash + 1);
}

// As long as the configuration file may take, whatever the pace: a root certificate that
// trickles in would otherwise hold the check or the configuration for hours.
int CertDeadlineMs() {
#ifndef __APPLE__
    // Tests shorten it; a Mac build reads no environment for it.
    if (const char* value = std::getenv("SORVANE_CERT_DEADLINE_MS")) {
        char* end = nullptr;
        const long ms = std::strtol(value, &end, 10);
        if (end != value && *end == '\0' && ms > 0 && ms <= std::numeric_limits<int>::max()) {
            return static_cast<int>(ms);
        }
    }
#endif
    return Core::DirectDownloader::kSmallFileDeadlineMs_;
}

// Downloads the certificate at `url` (https only, at most kMaxCertBytes_, within the
// deadline) into the downloads folder; false when there are no bytes to look at. `bytes` are
// what the download received: the file stays the user's to change, so it is never read back.
bool FetchCert(const char* operation, const std::string& url,
               std::shared_ptr<const std::atomic<bool>> cancel, std::vector<unsigned char>& bytes,
               std::string& path) {
    // What is fetched here becomes or vouches for a trusted root of the machine: only over
    // https, so that nobody on the way can hand in a root of their own.
    if (!Core::DirectDownloader::HasScheme(url, {"https"})) {
        Logger::FuncFailed(
            operation,
            ("root certificates are downloaded only from https addresses: " + url).c_str());
        return false;
    }
    Core::DownloadLimits limits;
    limits.maxBytes = Manager::kMaxCertBytes_;
    limits.deadlineMs = CertDeadlineMs();
    limits.cancel = std::move(cancel);
    const std::filesystem::path file =
        Core::DirectDownloader::DownloadFile(url, FileNameOf(url), nullptr, limits, &bytes);
    if (file.empty()) {
        return false;  // the download logged why
    }
    path = file.generic_u8string();
    return true;
}

// Fetches the certificate at `url` and fills `cert` from it; false, logged under `operation`,
// when there is no certificate to look at.
bool LoadCert(const char* operation, const std::string& url, Cert& cert,
              std::shared_ptr<const std::atomic<bool>> cancel) {
    std::vector<unsigned char> bytes;
    std::string path;
    if (!FetchCert(operation, url, std::move(cancel), bytes, path)) {
        return false;
    }
    cert.Init(bytes, path);
    if (cert.Handle() == nullptr) {
        Logger::FuncFailed(operation, ("no certificate in " + Quoted(path)).c_str());
        return false;
    }
    return true;
}

}  // namespace

Status Manager::AddCertToStore(const Cert& cert, StoreType store) const {
    std::string text;
    text.reserve(kTextReserve);
    // The issuer is raw DER: written as hexadecimal so that its bytes cannot split or forge
    // log lines.
    text = "AddCertToStore: cert: name " + Quoted(cert.Name()) + ", issuer " +
           Quoted(ToHex(cert.Issuer())) + ", serialNb " + Quoted(cert.SerialNb()) +
           ", dateValidFrom " + Quoted(cert.DateValidFrom()) + ", dateValidTo " +
           Quoted(cert.DateValidTo()) + ", hasPrivateKey " +
           Quoted(cert.HasPrivateKey() ? "true" : "false");
    Trace(text);

    std::unique_ptr<SystemManager> backend = SystemManager::Create();
    if (!backend) {
        Error("AddCertToStore: no realization");
        return Status::kNoRealization;
    }

    const std::string adding = "AddCertToStore: adding " + Quoted(cert.Name());
    Status status = Status::kSuccess;
    try {
        text = "AddCertToStore: opening cert store " + Quoted(StoreFriendlyName(store));
        Trace(text);
        status = backend->OpenSystemCertsStore(store);
        Trace(text + ": " + StatusMsg(status));
        if (status == Status::kSuccess) {
            // Already trusted as asked: adding again would only ask for administrator rights.
            if (backend->HoldsTrusted(cert)) {
                Trace(adding + ": already trusted");
            } else {
                Trace(adding);
                backend->AddCert(cert);
            }
        }
    } catch (const std::system_error& e) {
        status = Status::kSystemError;
        Logger::LogErrCode("AddCertToStore", e.code());
    }
    Trace(adding + ": " + (status == Status::kSuccess ? "success" : "failed"));
    return status;
}

Status Manager::AddCertToStore(const std::string& url, StoreType store) const {
    const std::unique_ptr<SystemManager> backend = SystemManager::Create();
    const std::unique_ptr<Cert> cert = Cert::Create();
    if (!backend || !cert) {
        Error("AddCertToStore: no realization");
        return Status::kNoRealization;
    }

    std::vector<unsigned char> bytes;
    std::string path;
    if (!FetchCert("AddCertToStore", url, nullptr, bytes, path)) {
        return Status::kDownloadError;
    }

    const std::string opening = "AddCertToStore: opening " + Quoted(path);
    try {
        Trace(opening);
        cert->Init(bytes, path);
    } catch (const std::system_error& e) {
        Logger::LogErrCode("AddCertToStore", e.code());
        return Status::kSystemError;
    }
    // A file that is no certificate leaves the record empty: trusting it would add nothing
    // and still report success.
    if (cert->Handle() == nullptr) {
        Trace(opening + ": failed");
        Logger::FuncFailed("AddCertToStore", ("no certificate in " + Quoted(path)).c_str());
        return Status::kUnknownError;
    }
    Trace(opening + ": success");
    return AddCertToStore(*cert, store);
}

bool Manager::IsCertInStore(const std::string& url, StoreType store,
                            std::shared_ptr<const std::atomic<bool>> cancel) const {
    const std::unique_ptr<SystemManager> backend = SystemManager::Create();
    const std::unique_ptr<Cert> cert = Cert::Create();
    if (!backend || !cert) {
        Error("IsCertInStore: no realization");
        return false;
    }
    bool held = false;
    try {
        if (!LoadCert("IsCertInStore", url, *cert, std::move(cancel))) {
            return false;
        }
        const std::string opening =
            "IsCertInStore: opening cert store " + Quoted(StoreFriendlyName(store));
        Trace(opening);
        const Status status = backend->OpenSystemCertsStore(store);
        Trace(opening + ": " + StatusMsg(status));
        if (status != Status::kSuccess) {
            return false;
        }
        held = backend->HoldsTrusted(*cert);
    } catch (const std::system_error& e) {
        Logger::LogErrCode("IsCertInStore", e.code());
        return false;
    }
    Trace("IsCertInStore: " + Quoted(cert->Name()) + (held ? ": trusted" : ": not trusted"));
    return held;
}

std::vector<std::shared_ptr<Cert>> Manager::EnumCertsOfSysUserStore() const {
    std::vector<std::shared_ptr<Cert>> result;
    result.reserve(kListReserve);
    std::unique_ptr<SystemManager> backend = SystemManager::Create();
    if (!backend) {
        Error("EnumCertsOfSysUserStore: no realization");
        return result;
    }

    std::string text;
    text.reserve(kTextReserve);
    try {
        text = "EnumCertsOfSysUserStore: opening certs store";
        Trace(text);
        const Status status = backend->OpenSystemCertsStore(StoreType::kUserPersonal);
        Trace(text + ": " + StatusMsg(status));
        if (status == Status::kSuccess) {
            Trace("EnumCertsOfSysUserStore: enumrating certs");
            result = backend->EnumCerts();
        }
    } catch (const std::system_error& e) {
        Logger::LogErrCode("EnumCertsOfSysUserStore", e.code());
    }
    Trace("EnumCertsOfSysUserStore: total enumerated " + std::to_string(result.size()) + " certs");
    return result;
}

std::vector<std::shared_ptr<Cert>> Manager::EnumCertsOnSmartCards() const {
    std::vector<std::shared_ptr<Cert>> result;
    result.reserve(kListReserve);
    std::unique_ptr<SystemManager> backend = SystemManager::Create();
    if (!backend) {
        Error("EnumCertsOnSmartCards: no realization");
        return result;
    }

    std::string text;
    text.reserve(kTextReserve);
    try {
        const std::string enumerating = "EnumCertsOnSmartCards: enumerating smartcards";
        Trace(enumerating);
        const std::set<std::string> cards = backend->EnumSmartcards();
        text = enumerating + ": " + std::to_string(cards.size());
        if (!cards.empty()) {
            text += ": ";
            bool first = true;
            for (const std::string& card : cards) {
                if (!first) {
                    text += ", ";
                }
                text += Quoted(card);
                first = false;
            }
        }
        Trace(text);

        for (const std::string& card : cards) {
            text = "EnumCertsOnSmartCards: opening certs store of " + Quoted(card);
            Trace(text);
            const Status status = backend->OpenSmartcardStore(card);
            Trace(text + ": " + StatusMsg(status));
            if (status != Status::kSuccess) {
                continue;
            }
            Trace("EnumCertsOnSmartCards: enumrating certs of " + Quoted(card));
            std::vector<std::shared_ptr<Cert>> certs = backend->EnumCerts();
            result.insert(result.end(), std::make_move_iterator(certs.begin()),
                          std::make_move_iterator(certs.end()));
        }
    } catch (const std::system_error& e) {
        Logger::LogErrCode("EnumCertsOnSmartCards", e.code());
    }
    Trace("EnumCertsOnSmartCards: total enumerated " + std::to_string(result.size()) + " certs");
    return result;
}

std::vector<std::shared_ptr<Cert>> Manager::EnumCertsWithPrivateKey() const {
    std::map<std::string, std::shared_ptr<Cert>> bySerial;
    for (const auto& list : {EnumCertsOnSmartCards(), EnumCertsOfSysUserStore()}) {
        for (const std::shared_ptr<Cert>& cert : list) {
            if (cert && cert->HasPrivateKey()) {
                bySerial.try_emplace(cert->SerialNb(), cert);  // the first one found stays
            }
        }
    }
    std::string text;
    text.reserve(64);
    text = "EnumCertsWithPrivateKey: total enumerated " + std::to_string(bySerial.size()) +
           " unique certs";
    Trace(text);

    std::vector<std::shared_ptr<Cert>> result;
    result.reserve(bySerial.size());
    for (auto& entry : bySerial) {
        result.push_back(std::move(entry.second));
    }
    return result;
}

}  // namespace Sorvane::Crypto
