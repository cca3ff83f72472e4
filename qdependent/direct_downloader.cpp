#include "qdependent/direct_downloader.h"

#include <unistd.h>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "core/logger.h"

namespace Sorvane::QDependent {

namespace {

constexpr qint64 kReadChunk = 1024 * 1024;
constexpr int kAbortPollMs = 50;
// Less than this within the inactivity window is a stall, however steadily it trickles.
constexpr qint64 kStallBytes = 1024;

std::atomic<bool> aborted{false};
std::atomic<int> living{0};
constexpr qint64 kReadBuffer = 8 * 1024 * 1024;

// The body on its way to the target: written into a temporary file beside the target as it
// arrives, and renamed over the target only after a clean end with every byte written and
// the file closed without error. Any failure leaves no partial file, and an existing
// target untouched.
class BodyFile {
public:
    // `received`, when set, also keeps every byte taken from the reply, in memory.
    BodyFile(const std::filesystem::path& target, std::vector<unsigned char>* received)
        : target_(target),
          path_(target.u8string()),
          temp_(QString::fromStdString(path_) + QStringLiteral(".XXXXXX.part")),
          received_(received) {}

    // Takes what the reply has received so far; false once the body cannot be written, so
    // the download ends at the first failure instead of reading on.
    bool Append(QNetworkReply* reply) {
        if (state_ == State::kNotOpen) {
            state_ = temp_.open() ? State::kOpen : State::kOpenFailed;
        }
        if (state_ != State::kOpen) {
            return false;
        }
        while (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(kReadChunk);
            if (received_) {
                received_->insert(received_->end(), chunk.begin(), chunk.end());
            }
            if (!WriteAll(chunk)) {
                return false;
            }
        }
        return true;
    }

    // After the reply has ended without error: 0 when the target now holds the body.
    int Commit(QNetworkReply* reply) {
        if (!Append(reply)) {
            LogFailure();
            return 1;
        }
        if (!temp_.flush()) {
            Fail();
        }
        temp_.close();
        if (state_ == State::kOpen && temp_.error() != QFileDevice::NoError) {
            Fail();
        }
        if (state_ == State::kOpen) {
            std::error_code error;
            std::filesystem::rename(std::filesystem::u8path(temp_.fileName().toStdString()),
                                    target_, error);
            if (!error) {
                temp_.setAutoRemove(false);
                return 0;
            }
            state_ = State::kWriteFailed;
            reason_ = error.message();
        }
        LogFailure();
        return 1;
    }

    qint64 Written() const { return written_; }

    void LogFailure() const {
        if (state_ == State::kOpenFailed) {
            Core::Logger::FuncFailed("operator()",
                                     ("unable open " + path_ + " for writing").c_str());
        } else {
            Core::Logger::FuncFailed("operator()",
                                     ("unable write " + path_ + ": " + reason_).c_str());
        }
    }

private:
    enum class State { kNotOpen, kOpen, kOpenFailed, kWriteFailed };

    // Straight to the file's descriptor, unbuffered, so a full disk shows at once; QFile
    // keeps no reason for a short write, so errno of the failing call is kept here.
    bool WriteAll(const QByteArray& chunk) {
        const char* data = chunk.constData();
        qint64 left = chunk.size();
        while (left > 0) {
            const ssize_t written = ::write(temp_.handle(), data, static_cast<size_t>(left));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                // A write of nothing without an error is the disk refusing more all the same.
                const int error = written < 0 ? errno : ENOSPC;
                state_ = State::kWriteFailed;
                reason_ = std::generic_category().message(error);
                return false;
            }
            data += written;
            left -= written;
            written_ += written;
        }
        return true;
    }

    // Keeps the system's reason of the first failure; a later call on the file would
    // replace it by a generic text.
    void Fail() {
        if (state_ == State::kOpen) {
            state_ = State::kWriteFailed;
            reason_ = temp_.errorString().toStdString();
        }
    }

    std::filesystem::path target_;
    std::string path_;
    QTemporaryFile temp_;  // removed with this object unless renamed
    std::vector<unsigned char>* received_;
    State state_ = State::kNotOpen;
    std::string reason_;
    qint64 written_ = 0;
};

// Builds for hosts that are not Macs also trust the CA file that SORVANE_CA_FILE names (the
// local HTTPS server of the tests and the demo); a Mac build reads no environment for it.
void TrustExtraCa([[maybe_unused]] QNetworkRequest& request) {
#ifndef __APPLE__
    const QString file = qEnvironmentVariable("SORVANE_CA_FILE");
    if (file.isEmpty()) {
        return;
    }
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(file, QSsl::Pem);
    if (extra.isEmpty()) {
        Core::Logger::FuncFailed("Download",
                                 ("no CA certificate in " + file.toStdString()).c_str());
        return;
    }
    // Setting CA certificates ends Qt's loading of the system's roots: keep them explicitly.
    static const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    QSslConfiguration ssl = request.sslConfiguration();
    ssl.setCaCertificates(ssl.caCertificates() + system + extra);
    request.setSslConfiguration(ssl);
#endif
}

}  // namespace

DirectDownloader::DirectDownloader(int timeoutMs)
    : manager_(std::make_unique<QNetworkAccessManager>()), timeoutMs_(timeoutMs) {
    living.fetch_add(1);
}

DirectDownloader::~DirectDownloader() {
    // Qt waits here for its network thread, which may still be taking in a header block.
    manager_.reset();
    living.fetch_sub(1);
}

bool DirectDownloader::InProgress() {
    return living.load() > 0;
}

void DirectDownloader::ClearCache(const std::string&) const {}

void DirectDownloader::AbortAll() {
    aborted.store(true);
}

int DirectDownloader::Download(const std::string& url, const std::filesystem::path& file,
                               const Core::ProgressCallback& progress,
                               const Core::DownloadLimits& limits,
                               std::vector<unsigned char>* received) const {
    if (received) {
        received->clear();
    }
    if (aborted.load()) {
        Core::Logger::FuncFailed("Download", "aborted at shutdown");
        return 1;
    }
    if (limits.cancel && limits.cancel->load()) {
        Core::Logger::FuncFailed("Download", "cancelled");
        return 1;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5% early
    // Started before the request: the first period also covers connecting.
    timer.start(timeoutMs_);
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    if (limits.deadlineMs > 0) {
        deadline.start(limits.deadlineMs);
    }

    QNetworkRequest request(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    TrustExtraCa(request);
    // The body as sent: Qt would otherwise ask for gzip and unpack it in memory without bound.
    request.setRawHeader("Accept-Encoding", "identity");
    QPointer<QNetworkReply> reply = manager_->get(request);
    if (!reply) {
        Core::Logger::FuncFailed("Download", "cannot create QNetworkReply");
        return 1;
    }

    int result = 1;
    const int timeoutMs = timeoutMs_;
    const qint64 maxBytes = static_cast<qint64>(limits.maxBytes);
    qint64 windowStart = 0;  // bytes received when the inactivity window last started
    QNetworkReply* raw = reply.data();
    // The body goes to disk as it comes; a bounded buffer keeps memory flat on big files.
    reply->setReadBufferSize(kReadBuffer);
    BodyFile body(file, received);
    // The shutdown comes from another thread: looked for at short intervals.
    QTimer abortPoll;
    abortPoll.start(kAbortPollMs);
    QMetaObject::Connection connections[8];
    // The first handler that decides the outcome calls this: every other handler is cut off
    // before it can run, so the outcome is logged once and a failed download never commits.
    // Qt reports an error and then the end of the reply, and an overdue timer may run in the
    // same pass of the loop as the end.
    const auto decide = [&] {
        for (const auto& connection : connections) {
            QObject::disconnect(connection);
        }
        loop.quit();
    };
    const auto fail = [&](const std::string& reason) {
        decide();
        Core::Logger::FuncFailed("operator()", reason.c_str());
        result = 1;
    };
    const auto tooLarge = [&](qint64 size) { return maxBytes > 0 && size > maxBytes; };
    connections[0] =
        QObject::connect(raw, &QNetworkReply::downloadProgress, [&](qint64 arrived, qint64 total) {
            if (tooLarge(arrived)) {
                fail("the file is larger than the limit of " + std::to_string(maxBytes) + " bytes");
                return;
            }
            if (progress && total > 0) {
                progress(static_cast<int>(static_cast<int64_t>(arrived) * 100 / total));
            }
            if (arrived - windowStart >= kStallBytes) {
                windowStart = arrived;
                timer.start(timeoutMs);
            }
        });
    connections[1] = QObject::connect(raw, &QNetworkReply::readyRead, [&] {
        if (tooLarge(body.Written() + raw->bytesAvailable())) {
            fail("the file is larger than the limit of " + std::to_string(maxBytes) + " bytes");
            return;
        }
        if (!body.Append(raw)) {
            decide();
            body.LogFailure();
            result = 1;
        }
    });
    connections[2] = QObject::connect(raw, &QNetworkReply::finished, [&] {
        if (raw->error() != QNetworkReply::NoError) {
            fail(raw->errorString().toStdString());
            return;
        }
        decide();
        if (progress) {
            progress(100);
        }
        result = body.Commit(raw);
    });
    connections[3] = QObject::connect(raw, &QNetworkReply::errorOccurred,
                                      [&] { fail(raw->errorString().toStdString()); });
    connections[4] = QObject::connect(&timer, &QTimer::timeout, [&] { fail("download timeout"); });
    connections[5] = QObject::connect(&abortPoll, &QTimer::timeout, [&] {
        if (aborted.load()) {
            fail("download aborted at shutdown");
        } else if (limits.cancel && limits.cancel->load()) {
            fail("download cancelled");
        }
    });
    // The announced length refuses a body that is too large before any of it is written.
    connections[6] = QObject::connect(raw, &QNetworkReply::metaDataChanged, [&] {
        bool known = false;
        const qint64 announced =
            raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && tooLarge(announced)) {
            fail("the file of " + std::to_string(announced) +
                 " bytes is larger than the limit of " + std::to_string(maxBytes) + " bytes");
        }
    });
    connections[7] =
        QObject::connect(&deadline, &QTimer::timeout, [&] { fail("download deadline exceeded"); });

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
    if (result != 0 && received) {
        received->clear();
    }
    return result;
}

}  // namespace Sorvane::QDependent
