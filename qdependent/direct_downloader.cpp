#include "qdependent/direct_downloader.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <cstdint>

#include "core/logger.h"

namespace Sorvane::QDependent {

namespace {

constexpr qint64 kWriteChunk = 4 * 1024 * 1024;

// Writes the finished reply's body to `file` through a temporary file that replaces the
// target only once every byte is on disk: a failed write leaves no partial or changed file.
int WriteBody(QNetworkReply* reply, const std::filesystem::path& file) {
    const std::string path = file.u8string();
    QSaveFile out(QString::fromStdString(path));
    if (!out.open(QIODevice::WriteOnly)) {
        Core::Logger::FuncFailed("operator()", ("unable open " + path + " for writing").c_str());
        return 1;
    }
    bool ok = true;
    while (ok && reply->bytesAvailable() > 0) {
        const QByteArray chunk = reply->read(kWriteChunk);
        ok = out.write(chunk) == chunk.size();
    }
    if (ok && out.commit()) {
        return 0;
    }
    const std::string reason = out.errorString().toStdString();
    out.cancelWriting();
    Core::Logger::FuncFailed("operator()", ("unable write " + path + ": " + reason).c_str());
    return 1;
}

}  // namespace

DirectDownloader::DirectDownloader(int timeoutMs)
    : manager_(std::make_unique<QNetworkAccessManager>()), timeoutMs_(timeoutMs) {}

DirectDownloader::~DirectDownloader() = default;

void DirectDownloader::ClearCache(const std::string&) const {}

int DirectDownloader::Download(const std::string& url, const std::filesystem::path& file,
                               const Core::ProgressCallback& progress) const {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Started before the request: the first period also covers connecting.
    timer.start(timeoutMs_);

    QNetworkRequest request(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<QNetworkReply> reply = manager_->get(request);
    if (!reply) {
        Core::Logger::FuncFailed("Download", "cannot create QNetworkReply");
        return 1;
    }

    int result = 1;
    const int timeoutMs = timeoutMs_;
    QNetworkReply* raw = reply.data();
    QMetaObject::Connection connections[4];
    connections[0] =
        QObject::connect(raw, &QNetworkReply::downloadProgress, [&](qint64 received, qint64 total) {
            if (progress && total > 0) {
                progress(static_cast<int>(static_cast<int64_t>(received) * 100 / total));
            }
            timer.start(timeoutMs);
        });
    connections[1] = QObject::connect(raw, &QNetworkReply::finished, [&] {
        if (raw->error() != QNetworkReply::NoError) {
            Core::Logger::FuncFailed("operator()", raw->errorString().toStdString().c_str());
            result = 1;
        } else {
            if (progress) {
                progress(100);
            }
            result = WriteBody(raw, file);
        }
        raw->deleteLater();
        loop.quit();
    });
    connections[2] = QObject::connect(raw, &QNetworkReply::errorOccurred, [&] {
        Core::Logger::FuncFailed("operator()", raw->errorString().toStdString().c_str());
        raw->deleteLater();
        loop.quit();
        result = 1;
    });
    connections[3] = QObject::connect(&timer, &QTimer::timeout, [&] {
        Core::Logger::FuncFailed("operator()", "download timeout");
        raw->deleteLater();
        loop.quit();
        result = 1;
    });

    loop.exec();

    // The handlers refer to locals of this call: none may run once it has returned.
    for (const auto& connection : connections) {
        QObject::disconnect(connection);
    }
    if (reply) {
        if (!reply->isFinished()) {
            reply->abort();
        }
        delete reply.data();
    }
    return result;
}

}  // namespace Sorvane::QDependent
