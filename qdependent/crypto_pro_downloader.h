#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qdependent/service_settings.h"

class QNetworkReply;

namespace Sorvane::QDependent {

// Fetches the crypto-provider's distribution from its vendor: asks the user for the data the
// vendor requires, posts it as a form and saves the reply body. Blocks the calling thread,
// which must not be the GUI thread (the form runs there).
class CryptoProDownloader {
public:
    struct Request {
        std::string reserved;
        std::string url = SORVANE_CRYPTOPRO_SERVICE_URL;
        std::string product;
        std::filesystem::path savePath;
        std::function<void(int)> progress;
    };

    struct Response {
        int code = 0;  // 0 when the body was written, 1 on any failure
        int distributionNumber = 0;
        std::string gost;
        std::string version;
    };

    static std::unique_ptr<CryptoProDownloader> Create();

    CryptoProDownloader() = default;
    virtual ~CryptoProDownloader();

    virtual Response DownloadCSP(Request const& request);

    // The percent reported for a download-progress signal; nothing for a total of 0.
    static std::optional<int> ProgressPercent(std::int64_t received, std::int64_t total);

private:
    Response OnCSPDownloaded(QNetworkReply* reply) const;

    std::filesystem::path savePath_;
};

}  // namespace Sorvane::QDependent
