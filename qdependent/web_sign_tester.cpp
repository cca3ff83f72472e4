/*
 * Tests web signing by registering a session with a POST, opening a page in the chosen browser and
 * then asking for the session's status on a thread of its own. The process's GUID ties these
 * requests together as the session id. Both go through SendRequest, which makes Qt's asynchronous
 * network calls blocking. The flag running_ links the two threads: StartTest sets it, the polling
 * loop checks it between steps, and StopTest clears it and waits for the thread to end.
 */
#include "qdependent/web_sign_tester.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cassert>
#include <cctype>
#include <chrono>
#include <memory>

#include "core/global_holder.h"
#include "core/logger.h"
#include "core/web_browser.h"
#include "qdependent/network_reply_log.h"

namespace Sorvane::QDependent {

namespace {

using Core::GlobalHolder;
using Core::Logger;

// No request may keep StopTest or the caller waiting longer than this.
constexpr std::chrono::milliseconds kRequestTimeout{10000};
// The sleep is not cut short, so StopTest may wait this long on top of a request in flight.
constexpr std::chrono::milliseconds kPollInterval{3000};

std::string NetworkRequestHeadersToString(QNetworkRequest const& request) {
    std::string text;
    text.reserve(256);
    for (const QByteArray& name : request.rawHeaderList()) {
        if (!text.empty()) {
            text.append("\n");
        }
        text.append(name.toStdString()).append(": ").append(request.rawHeader(name).toStdString());
    }
    return text;
}

void LogNetworkReply(QNetworkReply const& reply) {
    Logger::Log(NetworkReplyLogText("OnSessionManagerResponse", reply, 1024), Logger::Level::kTrace,
                true);
}

}  // namespace

// The local event loop keeps handling the thread's other events, so a caller on the GUI thread can
// be re-entered while it waits.
QNetworkReply* SendRequest(std::string_view const& method, QNetworkRequest const& request,
                           QByteArray const& body, bool log, std::string_view const& log_prefix) {
    // Made anew for each call because a manager may be used only in its own thread, and this runs
    // on the caller's and on the polling thread.
    QNetworkAccessManager manager;
    std::string verb(method);
    for (char& c : verb) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    QNetworkReply* reply = nullptr;
    if (verb == "GET") {
        reply = manager.get(request);
    } else if (verb == "HEAD") {
        reply = manager.head(request);
    } else if (verb == "PUT") {
        reply = manager.put(request, body);
    } else if (verb == "POST") {
        reply = manager.post(request, body);
    } else {
        // Callers in this file use the result unchecked, which relies on their fixed "post" and
        // "get".
        return nullptr;
    }

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    // Aborting makes the reply emit finished, so a time-out leaves the loop by the same way as an
    // answer.
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);

    if (log) {
        std::string text;
        text.reserve(256);
        text.append(log_prefix);
        if (!log_prefix.empty()) {
            text.append(": ");
        }
        text.append("SendRequest:\nMethod: \"")
            .append(verb)
            .append("\"\nUrl: \"")
            .append(request.url().toString().toStdString())
            .append("\"");
        if (!request.rawHeaderList().isEmpty()) {
            text.append("\n").append(NetworkRequestHeadersToString(request));
        }
        Logger::Log(text, Logger::Level::kTrace, true);
    }

    // A reply that has already finished may not signal again, and the loop would then never quit.
    if (!reply->isFinished()) {
        limit.start(kRequestTimeout);
        loop.exec();
    }
    // The manager is the reply's parent and would delete it on return.
    reply->setParent(nullptr);
    return reply;
}

WebSignTester::WebSignTester(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {}

WebSignTester::~WebSignTester() {
    StopTest();
}

void WebSignTester::StartTest(std::string_view const& url, std::function<void(bool)>&& result_cb) {
    assert(result_cb);

    QNetworkRequest request{QUrl(QString::fromStdString(baseUrl_))};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    const QJsonObject session{
        {"session_id", QString::fromStdString(GlobalHolder::Guid())},
        {"status", 1},
    };
    const QByteArray body = QJsonDocument(session).toJson();

    std::unique_ptr<QNetworkReply> reply(
        SendRequest("post", request, body, true, "WebSignTester::StartTest"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    LogNetworkReply(*reply);
    reply.reset();

    // The status is invalid when no HTTP answer came, for example after a time-out.
    if (!status.isValid() || status.toInt() != 200) {
        Logger::FuncFailed("WebSignTester::StartTest", "bad status code");
        result_cb(false);
        return;
    }

    std::shared_ptr<Core::WebBrowser> browser = GlobalHolder::ChosenWebBrowser();
    if (!browser || !browser->Open(std::string(url))) {
        Logger::FuncFailed("WebSignTester::StartTest", "can't open url");
        result_cb(false);
        return;
    }

    // The flag stays set after polling has ended by itself, so another test needs StopTest first;
    // otherwise no thread starts and result_cb is not called. The closure owns the callback for as
    // long as the thread runs.
    if (!running_.exchange(true)) {
        thread_ = std::thread([this, cb = std::move(result_cb)]() { CheckStatus(cb); });
    }
}

// Also joins a thread that has already ended by itself. Must not be called from result_cb on the
// polling thread, which cannot join itself.
void WebSignTester::StopTest() {
    if (running_.exchange(false) && thread_.joinable()) {
        thread_.join();
    }
}

// Only status 1 keeps the loop going. A single failed request ends the test with false, because
// its empty body is read as status 3.
void WebSignTester::CheckStatus(std::function<void(bool)> const& result_cb) {
    const QNetworkRequest request{
        QUrl(QString::fromStdString(baseUrl_ + "?session_id=" + GlobalHolder::Guid()))};

    while (running_.load()) {
        std::unique_ptr<QNetworkReply> reply(SendRequest("get", request, {}, false, {}));
        // An aborted reply is closed: it has no body to read.
        const StatusInfo info = BodyToStatusInfo(reply->isOpen() ? reply->readAll() : QByteArray());
        if (info.status == 1) {
            reply.reset();
            std::this_thread::sleep_for(kPollInterval);
            continue;
        }

        if (!running_.load()) {
            return;  // stopped while the request was in flight: nothing is reported
        }
        bool result = false;
        std::string text = "WebSignTester::CheckStatus: ";
        if (info.status == 2) {
            text.append("web-sign success");
            result = true;
        } else if (info.status == 3) {
            text.append("web-sign unknown error: ")
                .append(info.errorMessage.empty() ? "no error message" : info.errorMessage);
        } else {
            text.append("unknown status");
        }
        LogNetworkReply(*reply);
        Logger::Log(text, Logger::Level::kTrace, true);
        reply.reset();
        result_cb(result);
        return;
    }
}

// Unreadable JSON and a missing "status" both count as 3, an error. A status that is not a number
// becomes 0: {"status":"2"} is reported as unknown, not as success.
WebSignTester::StatusInfo WebSignTester::BodyToStatusInfo(QByteArray const& body) {
    StatusInfo info;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (document.isNull()) {
        info.status = 3;
        info.errorMessage = "error parse json: " + error.errorString().toStdString();
        return info;
    }
    const QJsonObject object = document.object();
    info.status = object.contains("status") ? object.value("status").toInt() : 3;
    const QJsonValue message = object.value("error_message");
    if (message.isString()) {
        info.errorMessage = message.toString().toStdString();
    }
    return info;
}

}  // namespace Sorvane::QDependent
