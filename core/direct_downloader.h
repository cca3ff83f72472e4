#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/callbacks.h"

namespace Sorvane::Core {

// Bounds of one download beyond the inactivity rule; a zero or empty field bounds nothing.
struct DownloadLimits {
    std::uint64_t maxBytes = 0;  // a larger body is refused, during the transfer
    int deadlineMs = 0;          // the whole transfer, connecting included
    // Set from any thread to end the transfer as failed within a moment.
    std::shared_ptr<const std::atomic<bool>> cancel;
};

// Fetches a URL into a file; the engine's only way to download.
class DirectDownloader {
public:
    // The whole download of a small file the workflow waits for (the configuration, a root
    // certificate).
    static constexpr int kSmallFileDeadlineMs_ = 120000;

    virtual ~DirectDownloader() = default;
    // 0 when the file was fetched and written, any other value on failure. `received`, when
    // set, gets the body as it came from the network, kept in memory (empty on failure): the
    // file may be changed by others once written, these bytes cannot.
    virtual int Download(const std::string& url, const std::filesystem::path& file,
                         const ProgressCallback& progress, const DownloadLimits& limits = {},
                         std::vector<unsigned char>* received = nullptr) const = 0;
    virtual void ClearCache(const std::string& url) const = 0;

    static std::unique_ptr<DirectDownloader> Create();

    // Whether `url` is an absolute address ("scheme://...") of one of `schemes` (lower case;
    // the address's scheme is compared without regard to case).
    static bool HasScheme(const std::string& url, std::initializer_list<const char*> schemes);

    // Downloads into the downloads folder under `fileName`; the file's path, or empty. Only
    // http and https addresses are fetched: anything else fails before a request is made.
    // `received` as for Download.
    static std::filesystem::path DownloadFile(const std::string& url, const std::string& fileName,
                                              const ProgressCallback& progress,
                                              const DownloadLimits& limits = {},
                                              std::vector<unsigned char>* received = nullptr);
};

}  // namespace Sorvane::Core
