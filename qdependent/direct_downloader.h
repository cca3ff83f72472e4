#pragma once

#include <QNetworkAccessManager>
#include <memory>

#include "core/direct_downloader.h"

namespace Sorvane::QDependent {

// HTTP GET into a file with percent progress and an inactivity time-out. Must be used on
// the thread that made it.
class DirectDownloader : public Core::DirectDownloader {
public:
    static constexpr int kTimeoutMs_ = 60000;

    // `timeoutMs`: how long the transfer may go without moving at least 1 KiB before it is
    // abandoned.
    explicit DirectDownloader(int timeoutMs = kTimeoutMs_);
    ~DirectDownloader() override;

    int Download(const std::string& url, const std::filesystem::path& file,
                 const Core::ProgressCallback& progress, const Core::DownloadLimits& limits = {},
                 std::vector<unsigned char>* received = nullptr) const override;
    void ClearCache(const std::string& url) const override;

    // At shutdown: ends the running download (its partial file removed) within a moment and
    // fails every later one at once. Any thread may call it.
    static void AbortAll();
    // Whether a downloader exists now, on any thread: one is torn down only after Qt let go.
    static bool InProgress();

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
    int timeoutMs_;
};

}  // namespace Sorvane::QDependent
