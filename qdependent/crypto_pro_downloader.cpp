/*
 * Turns an asynchronous Qt form and HTTP exchange into one blocking call. DownloadCSP first gets
 * the user's data through GetUser, which borrows the GUI thread and waits on a future, then posts
 * the form and spins a local event loop until the reply finishes. OnCSPDownloaded runs inside that
 * loop, checks the reply, reads its headers and saves the body to savePath_, which has to be set
 * before the loop starts. Its failures are logged and give code 1; blank user data gives code 1
 * with no request and no log line.
 */
#include "qdependent/crypto_pro_downloader.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <future>

#include "core/logger.h"
#include "qdependent/application.h"
#include "qdependent/crypto_pro_form.h"
#include "qdependent/network_reply_log.h"

namespace Sorvane::QDependent {

namespace {

using Core::Logger;

// Used as the total when the reply does not tell its size.
constexpr std::int64_t kUnknownTotalBytes = 10945024;

// Shows a new user-data form on the GUI thread and waits for its first answer.
CryptoProForm::User GetUser() {
    // Shared because the task is stored in a std::function, which needs a copyable callable, while
    // std::promise can only be moved.
    auto promise = std::make_shared<std::promise<CryptoProForm::User>>();
    auto future = promise->get_future();
    Application::PostToMainThread([promise]() mutable {
        auto* form = new CryptoProForm();
        QObject::connect(
            form, &CryptoProForm::UserEntered, form,
            [promise, form](CryptoProForm::User const& user) mutable {
                // A close may follow "Продолжить" before the form is gone: only the first
                // answer counts, and the form is not deleted inside its own handler.
                if (promise) {
                    promise->set_value(user);
                    promise.reset();
                }
                form->deleteLater();
            },
            Qt::DirectConnection);
        form->show();
    });
    return future.get();
}

QHttpPart FormPart(const char* name, std::string const& text) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QString("form-data; name=\"%1\"").arg(QLatin1String(name)));
    // c_str() ends the value at its first NUL; the log text below cuts its values the same way.
    part.setBody(QByteArray(text.c_str()));
    return part;
}

// Builds a readable likeness of the request, not the bytes sent: Qt picks its own boundary.
// kBoundary is the boundary named in the header text with "--" in front, so the two must change
// together. The field list repeats the one in DownloadCSP and has to be kept in step by hand.
void LogTemplateHttpRequest(std::string const& product, CryptoProForm::User const& user) {
    static constexpr const char* kBoundary = "------WebKitFormBoundary7MA4YWxkTrZu0gW";
    std::string text;
    text.reserve(1024);
    text.append("OnCryptoProRequest:\n")
        .append("POST /products/downloads/log HTTP/1.1\n")
        .append("Host: " SORVANE_CRYPTOPRO_LOG_HOST "\n")
        .append("Content-Type: multipart/form-data; \n")
        .append("boundary=----WebKitFormBoundary7MA4YWxkTrZu0gW\n")
        .append("\n");
    const std::pair<const char*, std::string const*> parts[] = {
        {"product", &product},
        {"username", &user.name},
        {"company", &user.company},
        {"email", &user.email},
    };
    for (const auto& [name, value] : parts) {
        text.append(kBoundary)
            .append("\nContent-Disposition: form-data; name=\"")
            .append(name)
            .append("\"\n\n")
            .append(value->c_str())  // as sent: up to the first NUL
            .append("\n");
    }
    text.append(kBoundary).append("--\n");
    Logger::Log(text, Logger::Level::kTrace, true);
}

void LogNetworkReply(QNetworkReply const& reply) {
    Logger::Log(NetworkReplyLogText("OnCryptoProResponse", reply, 1024), Logger::Level::kTrace,
                true);
}

// A decimal number at the start of the value; 0 when there is none or it does not fit an int.
int ParseDistributionNumber(QByteArray const& value) {
    const std::string text(value.constData(), static_cast<std::size_t>(value.size()));
    // strtol does not clear errno on success, so an ERANGE left by an earlier call would turn a
    // good number into 0.
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // Where long is 64 bits, 99999999999 parses without ERANGE and is stopped by the INT_MAX test;
    // where it is 32 bits, ERANGE catches it. "12abc" gives 12.
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        return 0;
    }
    return static_cast<int>(number);
}

void Failed(std::string const& message) {
    Logger::FuncFailed("OnCSPDownloaded", message.c_str());
}

}  // namespace

std::unique_ptr<CryptoProDownloader> CryptoProDownloader::Create() {
    return std::make_unique<CryptoProDownloader>();
}

CryptoProDownloader::~CryptoProDownloader() = default;

std::optional<int> CryptoProDownloader::ProgressPercent(std::int64_t received, std::int64_t total) {
    if (total == 0) {
        return std::nullopt;
    }
    if (total < 0) {
        total = kUnknownTotalBytes;
    }
    // With total -1 the fallback size applies: 5472512 received / 109450.24 gives 50. The real
    // body can be larger than the fallback, so 20000000 received would come to 183 and is capped
    // at 100.
    const double percent = std::round(static_cast<double>(received) / (total / 100.0));
    return static_cast<int>(std::min(percent, 100.0));
}

CryptoProDownloader::Response CryptoProDownloader::DownloadCSP(Request const& request) {
    QNetworkAccessManager manager;

    const CryptoProForm::User user = GetUser();
    // Closing the form delivers an empty User, so a cancelled form ends here too.
    if (user.name.empty() || user.email.empty() || user.company.empty()) {
        return Response{1, 0, {}, {}};
    }

    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->append(FormPart("product", request.product));
    form->append(FormPart("username", user.name));
    form->append(FormPart("company", user.company));
    form->append(FormPart("email", user.email));

    LogTemplateHttpRequest(request.product, user);

    QNetworkReply* reply =
        manager.post(QNetworkRequest(QUrl(QString::fromStdString(request.url))), form);

    QEventLoop loop;
    Response result;
    // Handed to OnCSPDownloaded through the member, so one object serves one download at a time.
    savePath_ = request.savePath;

    // The loop is the context object of both connections. It is destroyed before the manager,
    // which deletes the reply, so the handlers cannot run once the locals they capture by
    // reference are gone.
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&]() {
        result = OnCSPDownloaded(reply);
        loop.quit();
    });
    if (request.progress) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                         [&request](qint64 received, qint64 total) {
                             if (const auto percent = ProgressPercent(received, total)) {
                                 request.progress(*percent);
                             }
                         });
    }
    // The manager reads the multipart while sending, so it must live as long as the reply; as its
    // child it is deleted with it.
    form->setParent(reply);

    loop.exec();
    return result;
}

CryptoProDownloader::Response CryptoProDownloader::OnCSPDownloaded(QNetworkReply* reply) const {
    Response result;
    // Headers already parsed stay in the result next to code 1. The reply is deleted later, not at
    // once, because this runs inside its own finished signal.
    auto fail = [&result, reply](std::string const& message) {
        Failed(message);
        result.code = 1;
        reply->deleteLater();
        return result;
    };

    // Qt reports 4xx and 5xx answers as errors too: a 404 ends here as error 203, whereas an
    // unfollowed 302 gets through to the status check.
    if (reply->error() != QNetworkReply::NoError) {
        return fail("QNetworkReply error: " + std::to_string(static_cast<int>(reply->error())));
    }

    LogNetworkReply(*reply);

    // Redirects are not followed, and only a 2xx answer carries the distribution.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299) {
        return fail("HTTP status code " +
                    (status.isValid() ? status.toString().toStdString() : std::string("unable")));
    }

    // HTTP header names are case-insensitive, hence the upper-casing. A missing header is no
    // failure and leaves 0 or an empty string; of repeated pairs the last one counts.
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        const QByteArray upper = name.toUpper();
        if (upper == "DISTRIBUTION-NUMBER") {
            result.distributionNumber = ParseDistributionNumber(value);
        } else if (upper == "GOST") {
            result.gost = value.toStdString();
        } else if (upper == "VERSION") {
            result.version = value.toStdString();
        }
    }

    const QByteArray body = reply->readAll();
    if (body.isEmpty()) {
        return fail("reply body size is 0");
    }

    // Written to a temporary file and renamed over the target only when complete.
    const std::string path = savePath_.generic_u8string();
    // fromStdString expects UTF-8, which is why the path is taken as u8; non-ASCII folder names
    // depend on it.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return fail("unable open " + path + " for writing");
    }
    // After a short write commit() is not called, so QSaveFile drops its temporary file and an
    // existing target keeps its old content.
    if (file.write(body) != body.size() || !file.commit()) {
        return fail("unable write " + path);
    }
    result.code = 0;
    reply->deleteLater();
    return result;
}

}  // namespace Sorvane::QDependent
