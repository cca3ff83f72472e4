/*
 * Runs the web-sign test against a local HTTP server and a browser that only records pages.
 * StartTest posts the session id, opens the page in the browser held by GlobalHolder, and starts a
 * poller that asks the same path for the session's status until it is final, then reports one bool
 * from its own thread. If the start itself fails, the bool comes on the caller's thread. Request
 * counts therefore include the POST: two means one poll. The server, the chosen browser and the
 * log are shared, so init resets or marks them before each test.
 */
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/global_holder.h"
#include "core/web_browser.h"
#include "qdependent/web_sign_tester.h"
#include "tests/support/http_server.h"
#include "tests/support/test_log.h"

using Sorvane::Core::GlobalHolder;
using Sorvane::Core::WebBrowser;
using Sorvane::QDependent::SendRequest;
using Sorvane::QDependent::WebSignTester;
using Sorvane::Test::HttpResponse;
using Sorvane::Test::HttpServer;

namespace {

// The POST and the GET polls use this one path, so a single SetResponse answers both.
const QString kPath = "/sorvane/session_manager/";
const char* kPage = "https://sign.example/test-page";

// The browser seen through the engine's interface: records the pages it was asked to open.
class TestBrowser : public WebBrowser {
public:
    // The flag is what Open returns; the page is recorded either way, so a refused page still
    // shows in Opened.
    explicit TestBrowser(bool opens) : opens_(opens) {}
    std::vector<Type> Installed() const override { return {}; }
    Type Default() const override { return Type::kNone; }
    bool Init(Type) override { return true; }
    bool Init(const std::string&) override { return true; }
    std::vector<int> Version() override { return {}; }
    bool Open(const std::string& url) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        opened_.push_back(url);
        return opens_;
    }
    std::vector<std::string> Opened() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return opened_;
    }

private:
    bool opens_;
    // Mutable because Open is const in the interface yet has to record the page.
    mutable std::mutex mutex_;
    mutable std::vector<std::string> opened_;
};

// Collects the outcomes a test reports and the threads they came on.
class Results {
public:
    // The callback keeps a pointer to this object, which must outlive any call the tester can
    // still make. The lock is needed because the poller calls from its own thread while the test
    // reads.
    std::function<void(bool)> Callback() {
        return [this](bool ok) {
            std::lock_guard<std::mutex> lock(mutex_);
            results_.push_back(ok);
            threads_.push_back(std::this_thread::get_id());
        };
    }
    std::vector<bool> Values() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return results_;
    }
    // With no outcome yet this gives the default id, which matches no running thread.
    std::thread::id LastThread() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_.empty() ? std::thread::id() : threads_.back();
    }
    // Takes the lock through Values(), so it must not be called with mutex_ held: std::mutex is
    // not recursive.
    int Count() const { return static_cast<int>(Values().size()); }

private:
    mutable std::mutex mutex_;
    std::vector<bool> results_;
    std::vector<std::thread::id> threads_;
};

// The body is sent as given and need not be JSON; finalStates also passes broken text and an empty
// body.
HttpResponse Json(QByteArray const& body, int status = 200) {
    HttpResponse response;
    response.status = status;
    response.body = body;
    return response;
}

}  // namespace

class TestWebSignTester : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        dataDir_ = Sorvane::Test::UseTempDataDir();
        QVERIFY(dataDir_);
        QVERIFY(server_.Start());
        // A fixed session id, so that request bodies and queries can be compared byte for byte.
        GlobalHolder::Guid() = "run-0042";
    }

    // Qt Test calls this before each test and before each row of a table, so a row starts with no
    // requests, no opened pages and its own log mark.
    void init() {
        server_.ClearResponses();
        server_.ClearRequests();
        browser_ = std::make_shared<TestBrowser>(true);
        GlobalHolder::ChosenWebBrowser() = browser_;
        mark_ = Sorvane::Test::LogLines().size();
    }

    // Status 1 three times, then 2: four polls about 3000 ms apart, then success.
    void successAfterPolling() {
        server_.SetResponse(kPath, Json(R"({"status": 1})"));
        WebSignTester tester(BaseUrl());
        Results results;
        tester.StartTest(kPage, results.Callback());
        // StartTest returns while the session is still pending, with the page already opened but
        // no outcome.
        QCOMPARE(results.Count(), 0);
        QCOMPARE(browser_->Opened(), std::vector<std::string>{kPage});

        QElapsedTimer clock;
        clock.start();
        QList<qint64> polled;
        // Request 1 was the POST, so counts 2 to 5 are the four polls.
        for (int count = 2; count <= 5; ++count) {
            QVERIFY(server_.WaitForRequests(count, 6000));
            polled << clock.elapsed();
            // The third poll has arrived; switching now leaves about 3000 ms before the fourth
            // poll picks up the new status.
            if (count == 4) {
                server_.SetResponse(kPath, Json(R"({"status": 2, "error_message": ""})"));
            }
        }
        // The server sees the last request before the poller has handled its reply, so the outcome
        // has to be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(results.Count(), 1, 5000);
        QCOMPARE(results.Values(), std::vector<bool>{true});
        QVERIFY(results.LastThread() != std::this_thread::get_id());
        // Four arrival times give three gaps. The range around 3000 ms leaves room for a slow
        // machine, yet catches a poller that does not pause or that skips a turn.
        for (int i = 1; i < polled.size(); ++i) {
            const qint64 gap = polled[i] - polled[i - 1];
            QVERIFY2(gap >= 2800 && gap <= 4500, qPrintable(QString::number(gap)));
        }

        const auto requests = server_.Requests();
        QCOMPARE(requests.size(), 5);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QCOMPARE(requests[0].path, kPath.toUtf8());
        QCOMPARE(requests[0].headers.value("content-type"), QByteArray("application/json"));
        // The exact text: four-space indent, keys in alphabetical order and a newline at the end.
        QCOMPARE(requests[0].body,
                 QByteArray("{\n    \"session_id\": \"run-0042\",\n    \"status\": 1\n}\n"));
        for (int i = 1; i < 5; ++i) {
            QCOMPARE(requests[i].method, QByteArray("GET"));
            QCOMPARE(requests[i].path, kPath.toUtf8() + "?session_id=run-0042");
        }

        // The log holds the request and reply of the POST first, then the final poll's reply; the
        // three polls answered with status 1 add no reply entry.
        const QStringList log = Sorvane::Test::LogPartsSince(mark_);
        const QString url = server_.Url(kPath);
        const QStringList request = {
            "[TRACE] WebSignTester::StartTest: SendRequest:", "Method: \"POST\"",
            "Url: \"" + url + "\"", "Content-Type: application/json"};
        QCOMPARE(log.mid(0, 4), request);
        QCOMPARE(log.value(4), QString("[TRACE] OnSessionManagerResponse:"));
        QCOMPARE(log.value(5), QString("HttpCode: 200"));
        QVERIFY(log.contains("[TRACE] WebSignTester::CheckStatus: web-sign success"));
        // Polls are not logged, only the final reply.
        QCOMPARE(log.count("[TRACE] OnSessionManagerResponse:"), 2);
        tester.StopTest();
    }

    void finalStates_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("logged");

        // The parser's own messages are taken here, so the expected log lines do not depend on
        // Qt's wording.
        QJsonParseError parse{};
        QJsonDocument::fromJson("not json", &parse);
        QJsonParseError empty{};
        QJsonDocument::fromJson(QByteArray(), &empty);

        QTest::newRow("success") << QByteArray(R"({"status": 2})") << true << "web-sign success";
        QTest::newRow("error without a message") << QByteArray(R"({"status": 3})") << false
                                                 << "web-sign unknown error: no error message";
        QTest::newRow("error with a message")
            << QByteArray(R"({"status": 3, "error_message": "Плагин не найден"})") << false
            << "web-sign unknown error: Плагин не найден";
        // A message of another type is treated like a missing one, not turned into "5".
        QTest::newRow("message that is not a string")
            << QByteArray(R"({"status": 3, "error_message": 5})") << false
            << "web-sign unknown error: no error message";
        // Only a number counts as a status, so "2" in quotes is not success.
        QTest::newRow("status as a string")
            << QByteArray(R"({"status": "2"})") << false << "unknown status";
        QTest::newRow("status out of range")
            << QByteArray(R"({"status": 7})") << false << "unknown status";
        // A missing status takes the same branch as status 3 and still shows the message, unlike a
        // status out of range.
        QTest::newRow("no status") << QByteArray(R"({"error_message": "gone"})") << false
                                   << "web-sign unknown error: gone";
        // An array has no fields, so it ends like an object with neither status nor message.
        QTest::newRow("not an object")
            << QByteArray("[2]") << false << "web-sign unknown error: no error message";
        QTest::newRow("not json") << QByteArray("not json") << false
                                  << "web-sign unknown error: error parse json: " +
                                         parse.errorString();
        QTest::newRow("empty body")
            << QByteArray() << false
            << "web-sign unknown error: error parse json: " + empty.errorString();
    }

    void finalStates() {
        QFETCH(QByteArray, body);
        QFETCH(bool, result);
        QFETCH(QString, logged);

        // The POST gets this body too, even when it is not JSON, and the start still succeeds:
        // registration depends on the status code alone.
        server_.SetResponse(kPath, Json(body));
        WebSignTester tester(BaseUrl());
        Results results;
        tester.StartTest(kPage, results.Callback());
        QTRY_COMPARE_WITH_TIMEOUT(results.Count(), 1, 5000);
        QCOMPARE(results.Values(), std::vector<bool>{result});
        // One POST and one poll: success, error or unreadable reply, each outcome here ends the
        // polling at once.
        QCOMPARE(server_.RequestCount(), 2);
        const QStringList log = Sorvane::Test::LogPartsSince(mark_);
        const QString line = "[TRACE] WebSignTester::CheckStatus: " + logged;
        QVERIFY2(log.contains(line), qPrintable(log.join('\n')));
        tester.StopTest();
    }

    // The start fails on the caller's thread: no poll, the outcome reported at once.
    void startFailures_data() {
        QTest::addColumn<int>("status");   // 0: nobody listens
        QTest::addColumn<int>("browser");  // 0 none, 1 opens, 2 cannot start
        QTest::addColumn<QString>("logged");

        // Only 200 counts as registered; another success code such as 201 fails the start.
        QTest::newRow("registered with 201") << 201 << 1 << "bad status code";
        QTest::newRow("server error") << 500 << 1 << "bad status code";
        QTest::newRow("session manager unreachable") << 0 << 1 << "bad status code";
        QTest::newRow("no chosen browser") << 200 << 0 << "can't open url";
        QTest::newRow("browser cannot start") << 200 << 2 << "can't open url";
    }

    void startFailures() {
        QFETCH(int, status);
        QFETCH(int, browser);
        QFETCH(QString, logged);

        server_.SetResponse(kPath, Json(R"({"status": 2})", status));
        browser_ = std::make_shared<TestBrowser>(browser == 1);
        // With no chosen browser, browser_ still exists but is unknown to the tester, so its list
        // of pages stays empty.
        GlobalHolder::ChosenWebBrowser() = browser == 0 ? nullptr : browser_;
        WebSignTester tester(status == 0 ? ClosedPortUrl() : BaseUrl());
        Results results;
        tester.StartTest(kPage, results.Callback());
        // Compared without waiting, since the outcome must be there when StartTest returns.
        QCOMPARE(results.Values(), std::vector<bool>{false});
        QCOMPARE(results.LastThread(), std::this_thread::get_id());
        const QStringList log = Sorvane::Test::LogPartsSince(mark_);
        QVERIFY2(log.contains("[ERROR] WebSignTester::StartTest: failed: " + logged),
                 qPrintable(log.join('\n')));
        // Without an HTTP reply there is no code to print, and the log says "unable".
        QVERIFY(log.contains(status == 0 ? "HttpCode: unable"
                                         : "HttpCode: " + QString::number(status)));
        // Gives time for a poll or a second report, neither of which may come.
        QTest::qWait(300);
        QCOMPARE(server_.RequestCount(), status == 0 ? 0 : 1);
        // The browser is asked only after a 200. One that cannot start was still asked, so its
        // page is counted.
        QCOMPARE(browser_->Opened().size(), std::size_t(status == 200 && browser != 0 ? 1 : 0));
        QCOMPARE(results.Count(), 1);
    }

    // A finished test keeps the tester marked running until StopTest: a second start
    // registers and opens the page but polls nothing and reports nothing.
    void secondStartWithoutStop() {
        server_.SetResponse(kPath, Json(R"({"status": 2})"));
        WebSignTester tester(BaseUrl());
        Results first;
        tester.StartTest(kPage, first.Callback());
        QTRY_COMPARE_WITH_TIMEOUT(first.Count(), 1, 5000);
        QCOMPARE(server_.RequestCount(), 2);

        Results second;
        tester.StartTest(kPage, second.Callback());
        // The count is right at once because StartTest waits for the POST to finish before it
        // returns.
        QCOMPARE(server_.RequestCount(), 3);
        QCOMPARE(server_.Requests().last().method, QByteArray("POST"));
        QCOMPARE(browser_->Opened().size(), std::size_t(2));
        QTest::qWait(500);
        QCOMPARE(server_.RequestCount(), 3);
        QCOMPARE(second.Count(), 0);

        // After StopTest a new test polls again.
        tester.StopTest();
        Results third;
        tester.StartTest(kPage, third.Callback());
        QTRY_COMPARE_WITH_TIMEOUT(third.Count(), 1, 5000);
        // The three requests so far, plus the third start's POST and its single poll.
        QCOMPARE(server_.RequestCount(), 5);
        // The third start reached only its own callback: the first still has one outcome and the
        // second none.
        QCOMPARE(first.Count() + second.Count(), 1);
    }

    void stopDuringPolling() {
        server_.SetResponse(kPath, Json(R"({"status": 1})"));
        // Held by pointer so that the destructor can be run and timed further down.
        auto tester = std::make_unique<WebSignTester>(BaseUrl());
        Results results;
        tester->StartTest(kPage, results.Callback());
        QVERIFY(server_.WaitForRequests(2, 5000));

        QElapsedTimer clock;
        clock.start();
        tester->StopTest();
        // Stopping may wait out the current pause of about 3000 ms, but not another poll.
        QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
        tester->StopTest();  // nothing runs: returns at once
        // Longer than one pause, so a poller that was still alive would send a third request.
        QTest::qWait(3500);
        QCOMPARE(server_.RequestCount(), 2);
        QCOMPARE(results.Count(), 0);

        // The destructor stops a poller whose request hangs: the request's time limit
        // bounds the wait, and the stopped poller reports nothing.
        tester->StartTest(kPage, results.Callback());
        // Two requests from the first run, then this run's POST and first poll. The stall is set
        // only afterwards, so the start succeeds and the fifth request is the one that hangs.
        QVERIFY(server_.WaitForRequests(4, 5000));
        HttpResponse stall;
        stall.stall = true;
        server_.SetResponse(kPath, stall);
        QVERIFY(server_.WaitForRequests(5, 5000));
        clock.restart();
        tester.reset();
        // Above the request's own time limit: the destructor may wait for the hanging request to
        // give up, but not without end.
        QVERIFY2(clock.elapsed() < 12000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(results.Count(), 0);
    }

    // Method names are matched without regard to case and sent in upper case. POST, PUT, GET and
    // HEAD go out; PATCH and DELETE give a null reply, send nothing and log nothing.
    void sendRequestMethods_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("sent");  // empty: no request

        QTest::newRow("patch") << "patch" << QByteArray();
        QTest::newRow("delete") << "DELETE" << QByteArray();
        QTest::newRow("post") << "post" << QByteArray("POST");
        QTest::newRow("POST") << "POST" << QByteArray("POST");
        QTest::newRow("Put") << "Put" << QByteArray("PUT");
        QTest::newRow("get") << "get" << QByteArray("GET");
        QTest::newRow("head") << "head" << QByteArray("HEAD");
    }

    void sendRequestMethods() {
        QFETCH(QString, method);
        QFETCH(QByteArray, sent);

        server_.SetResponse("/echo", Json("ok"));
        QNetworkRequest request(QUrl(server_.Url("/echo")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain"));
        // The caller owns the returned reply, hence the unique_ptr.
        std::unique_ptr<QNetworkReply> reply(
            SendRequest(method.toStdString(), request, "payload", true, "Prefix"));
        const QStringList log = Sorvane::Test::LogPartsSince(mark_);
        if (sent.isEmpty()) {
            QVERIFY(!reply);
            QTest::qWait(100);
            QCOMPARE(server_.RequestCount(), 0);
            QVERIFY(log.isEmpty());
            return;
        }
        QVERIFY(reply);
        // SendRequest waits for the end itself, so the reply can be read without an event loop
        // here.
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(server_.RequestCount(), 1);
        QCOMPARE(server_.Requests().first().method, sent);
        const QStringList expected = {
            "[TRACE] Prefix: SendRequest:", "Method: \"" + QString(sent) + "\"",
            "Url: \"" + server_.Url("/echo") + "\"", "Content-Type: text/plain"};
        // The whole log is compared, which also shows that the payload is not written to it.
        QCOMPARE(log, expected);
    }

    void sendRequestLogForms() {
        server_.SetResponse("/echo", Json("ok"));
        const QNetworkRequest request(QUrl(server_.Url("/echo")));
        // With logging off the request is still sent, but no line appears.
        std::unique_ptr<QNetworkReply> quiet(SendRequest("get", request, {}, false, "Prefix"));
        QVERIFY(quiet);
        QVERIFY(Sorvane::Test::LogMessagesSince(mark_).isEmpty());
        // An empty prefix drops the leading "Prefix: ", and a request without a content type has
        // no such line.
        std::unique_ptr<QNetworkReply> bare(SendRequest("get", request, {}, true, ""));
        QCOMPARE(Sorvane::Test::LogPartsSince(mark_),
                 QStringList({"[TRACE] SendRequest:", "Method: \"GET\"",
                              "Url: \"" + server_.Url("/echo") + "\""}));
    }

    void replyCredentialsMasked() {
        HttpResponse reply = Json(R"({"status": 2})");
        // Two headers that carry credentials and one that does not: the first two keep their names
        // in the log and lose their values, the third is logged in full.
        reply.headers = {{"Set-Cookie", "sid=s3cr3t"},
                         {"Proxy-Authorization", "Basic dXNlcg=="},
                         {"X-Request-Id", "abc"}};
        server_.SetResponse(kPath, reply);
        WebSignTester tester(BaseUrl());
        Results results;
        tester.StartTest(kPage, results.Callback());
        QTRY_COMPARE_WITH_TIMEOUT(results.Count(), 1, 5000);
        tester.StopTest();
        const QStringList log = Sorvane::Test::LogPartsSince(mark_);
        QVERIFY(log.contains("Set-Cookie: ***"));
        QVERIFY(log.contains("Proxy-Authorization: ***"));
        QVERIFY(log.contains("X-Request-Id: abc"));
        // Searches the whole log, so a value that appears outside its own header line is found
        // too.
        QVERIFY(!log.join('\n').contains("s3cr3t"));
        QVERIFY(!log.join('\n').contains("dXNlcg=="));
    }

private:
    std::string BaseUrl() const { return server_.Url(kPath).toStdString(); }

    // Listening without a port number lets the system pick a free one. Once the probe is closed
    // nobody answers there, so a connection is refused quickly instead of timing out.
    static std::string ClosedPortUrl() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return "http://127.0.0.1:" + std::to_string(port) + kPath.toStdString();
    }

    std::unique_ptr<QTemporaryDir> dataDir_;
    HttpServer server_;
    // Shared with GlobalHolder, so the test can still read the opened pages after the tester has
    // used the browser.
    std::shared_ptr<TestBrowser> browser_;
    int mark_ = 0;
};

// Creates a QCoreApplication, which Qt's network classes need; no window system is required.
QTEST_GUILESS_MAIN(TestWebSignTester)

#include "tst_web_sign_tester.moc"
