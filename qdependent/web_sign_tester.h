#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "qdependent/service_settings.h"

namespace Sorvane::QDependent {

// Checks end to end that web signing works in the chosen browser: registers a test session
// with the session manager, opens the test page and polls the session until it ends.
class WebSignTester {
public:
    struct StatusInfo {
        int status = 0;  // 1 in progress, 2 success, 3 error, anything else unknown
        std::string errorMessage;
    };

    // The session manager's base URL; the build's address unless a test names another.
    explicit WebSignTester(std::string baseUrl = SORVANE_SESSION_MANAGER_URL);
    ~WebSignTester();

    WebSignTester(WebSignTester const&) = delete;
    WebSignTester& operator=(WebSignTester const&) = delete;
    WebSignTester(WebSignTester&&) = delete;
    WebSignTester& operator=(WebSignTester&&) = delete;

    // result_cb gets the outcome at most once: on this thread when the start fails, on the
    // polling thread for the session's final state.
    void StartTest(std::string_view const& url, std::function<void(bool)>&& result_cb);
    void StopTest();

private:
    void CheckStatus(std::function<void(bool)> const& result_cb);
    StatusInfo BodyToStatusInfo(QByteArray const& body);

    std::atomic<bool> running_{false};
    std::thread thread_;
    std::string baseUrl_;
};

// Performs one request synchronously in a local event loop, bounded by a time limit, and
// returns the finished reply, which the caller owns; null for a method other than GET, HEAD,
// PUT and POST (in any letter case). With `log` the request is logged first.
QNetworkReply* SendRequest(std::string_view const& method, QNetworkRequest const& request,
                           QByteArray const& body, bool log, std::string_view const& log_prefix);

}  // namespace Sorvane::QDependent
