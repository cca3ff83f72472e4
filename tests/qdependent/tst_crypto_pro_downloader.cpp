/*
 * Drives DownloadCSP from start to finish against a local HTTP server. Each download runs on a
 * worker thread while the GUI thread polls for the form, answers it and keeps handling events
 * until the result arrives through a future. The tests then compare the returned response with the
 * request the server recorded, the file on disk and the lines added to the log. The server, the
 * work folder and the log are shared by all tests. Server state is cleared before each test, but
 * files and log lines remain, so tests write to their own file names and note the log's size
 * before acting.
 */
#include <QtTest>

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>

#include <algorithm>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "qdependent/application.h"
#include "qdependent/crypto_pro_downloader.h"
#include "qdependent/crypto_pro_form.h"
#include "qdependent/service_settings.h"
#include "tests/support/http_server.h"
#include "tests/support/test_log.h"

using Sorvane::QDependent::Application;
using Sorvane::QDependent::CryptoProDownloader;
using Sorvane::QDependent::CryptoProForm;
using Sorvane::Test::HttpResponse;
using Sorvane::Test::HttpServer;
using Request = CryptoProDownloader::Request;
using Response = CryptoProDownloader::Response;
using User = CryptoProForm::User;
using Headers = QList<QPair<QByteArray, QByteArray>>;

// Lets addColumn and QFETCH carry the list in a QVariant. The alias is needed because the
// preprocessor would split the bare type at the comma inside QPair.
Q_DECLARE_METATYPE(Headers)

namespace {

// One budget for a whole Download call, not for each wait: a form that takes 6 s to appear leaves
// 9 s for the result.
constexpr int kWaitMs = 15000;

// Call on the GUI thread, since it walks the widgets. Hidden forms are skipped, so one that is
// closed but not yet deleted is not mistaken for the next. With several visible the first found
// wins, which is why cleanup() waits until none is left.
CryptoProForm* ShownForm() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<CryptoProForm*>(widget);
        if (form && form->isVisible()) {
            return form;
        }
    }
    return nullptr;
}

// Types a valid answer into the form and ticks the consent box.
void Fill(CryptoProForm& form, const char* name = "Ivan Petrov",
          const char* email = "ivan@example.org", const char* company = "Org") {
    // keyClicks adds to the text already in the field instead of replacing it; formAsReceived
    // relies on this. The fields are found by object name, and findChild returns null for a name
    // the form does not have.
    QTest::keyClicks(form.findChild<QLineEdit*>("fullNameLineEdit"), name);
    QTest::keyClicks(form.findChild<QLineEdit*>("emailLineEdit"), email);
    QTest::keyClicks(form.findChild<QLineEdit*>("companyLineEdit"), company);
    // click() toggles the box rather than setting it, so Fill is meant to run once per form.
    form.findChild<QCheckBox*>("licenseCheckBox")->click();
}

// Sends mouse events to the button instead of calling a slot, so a disabled button would ignore
// it.
void Continue(CryptoProForm& form) {
    QTest::mouseClick(form.findChild<QPushButton*>("continueButton"), Qt::LeftButton);
}

void FillAndContinue(CryptoProForm& form, const char* name = "Ivan Petrov",
                     const char* email = "ivan@example.org", const char* company = "Org") {
    Fill(form, name, email, company);
    Continue(form);
}

// Runs DownloadCSP on a worker thread, as its callers must, while the GUI thread answers
// the form with `answer`. Nothing when the form or the result does not come in time.
std::optional<Response> Download(Request const& request,
                                 std::function<void(CryptoProForm&)> const& answer) {
    std::promise<Response> done;
    auto result = done.get_future();
    // The call returns only after the form has been answered, and the form is answered on this
    // thread. Calling it here directly would leave nobody to do that.
    std::thread worker(
        [&] { done.set_value(CryptoProDownloader::Create()->DownloadCSP(request)); });

    QDeadlineTimer deadline(kWaitMs);
    CryptoProForm* form = nullptr;
    // qWait runs the event loop, without which the form could not be created and shown on this
    // thread; a plain sleep would stall it. If the deadline passes first, form stays null, the
    // answer is skipped and the next loop ends at once.
    while (!(form = ShownForm()) && !deadline.hasExpired()) {
        QTest::qWait(5);
    }
    if (form) {
        answer(*form);
    }
    // A zero timeout only asks whether the result is there. Blocking in get() would stop the event
    // loop while the form still has events to handle.
    while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           !deadline.hasExpired()) {
        QTest::qWait(5);
    }
    // The loop ends either on a result or on the deadline, so the future is asked once more; a
    // result that came at the last moment still counts. Otherwise the caller gets nullopt and its
    // QVERIFY(response) fails.
    if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        qWarning("DownloadCSP did not return; the worker is left blocked");
        worker.detach();
        return std::nullopt;
    }
    // The future becomes ready shortly before the thread ends, and destroying a std::thread that
    // is still joinable terminates the process.
    worker.join();
    return result.get();
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same.
// Callers therefore compare with content that is not empty.
QByteArray ReadFile(QString const& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so earlier content is gone. A failing QVERIFY here records the failure but
// returns only from this helper; the calling test goes on.
void WriteFile(QString const& path, QByteArray const& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The parts of a multipart/form-data body: each part's header block and body.
QList<QPair<QByteArray, QByteArray>> FormParts(QByteArray const& contentType,
                                               QByteArray const& body) {
    QList<QPair<QByteArray, QByteArray>> parts;
    const int at = contentType.indexOf("boundary=");
    if (at < 0) {
        return parts;
    }
    // Skips the 9 characters of "boundary=" and takes the rest of the header, so the boundary has
    // to be its last parameter.
    QByteArray boundary = contentType.mid(at + 9);
    // The value may be quoted; the first and last characters are then dropped.
    if (boundary.startsWith('"')) {
        boundary = boundary.mid(1, boundary.size() - 2);
    }
    const QByteArray delimiter = "--" + boundary;
    int pos = body.indexOf(delimiter);
    while (pos >= 0) {
        const int start = pos + delimiter.size();
        // Two hyphens directly after a delimiter mark the closing one, so no part follows.
        if (body.mid(start, 2) == "--") {
            break;
        }
        // Without another delimiter the body is cut short, and the unfinished part is left out of
        // the result.
        const int next = body.indexOf(delimiter, start);
        if (next < 0) {
            break;
        }
        // "\r\n" after the delimiter, "\r\n" before the next one.
        const QByteArray part = body.mid(start + 2, next - start - 4);
        // The first blank line separates headers from content, so blank lines inside the content
        // survive. Example with boundary "b" and one part holding header "A" and content "x":
        // start is 3 and next is 13, so the part is 13 - 3 - 4 = 6 bytes from offset 5. The split
        // is at 1, and the content begins at 1 + 4.
        const int split = part.indexOf("\r\n\r\n");
        parts.append({part.left(split), part.mid(split + 4)});
        pos = next;
    }
    return parts;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot with a matching _data slot, such as failures
// with failures_data, runs once per row, and init() and cleanup() surround every row.
class TestCryptoProDownloader : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before all tests; if a check fails here, none of them run. The pointer is kept in
    // a member so that the temporary data folder lasts as long as the test object.
    void initTestCase() {
        dataDir_ = Sorvane::Test::UseTempDataDir();
        QVERIFY(dataDir_);
        QVERIFY(server_.Start());
    }

    // Drops replies and recorded requests left by the previous test or row, so that RequestCount()
    // starts from zero.
    void init() {
        server_.ClearResponses();
        server_.ClearRequests();
        QVERIFY(work_.isValid());
    }

    // Keeps events running until no form is visible. A form left over from one test would be
    // picked up by ShownForm() in the next Download and get the wrong answer.
    void cleanup() { QTRY_VERIFY(!ShownForm()); }

    void incompleteAnswerSendsNothing_data() {
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("company");
        // Only the close flag matters in this row: the test then fills in its own valid values and
        // ignores the three texts. The other rows each leave exactly one field empty.
        QTest::newRow("form closed") << true << ""
                                     << ""
                                     << "";
        QTest::newRow("empty e-mail") << false << "Ivan"
                                      << ""
                                      << "Org";
        QTest::newRow("empty name") << false << ""
                                    << "i@x.ru"
                                    << "Org";
        QTest::newRow("empty company") << false << "Ivan"
                                       << "i@x.ru"
                                       << "";
    }

    void incompleteAnswerSendsNothing() {
        QFETCH(bool, close);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, company);

        Request request;
        request.url = server_.Url("/dist").toStdString();
        request.product = "csp";
        request.savePath = Target("incomplete.bin").toStdString();
        const int mark = Sorvane::Test::LogLines().size();

        const auto response = Download(request, [&](CryptoProForm& form) {
            if (close) {
                Fill(form);  // valid, but closing gives no answer
                form.close();
                return;
            }
            // Emits the signal directly, past the form's own input handling, so the downloader
            // itself has to turn down the empty field. User takes name, company, e-mail, which is
            // not the order of the data columns.
            emit form.UserEntered(
                User{name.toStdString(), company.toStdString(), email.toStdString()});
        });
        QVERIFY(response);
        QCOMPARE(response->code, 1);
        QCOMPARE(response->distributionNumber, 0);
        QVERIFY(response->gost.empty() && response->version.empty());
        // Gives a request sent by mistake time to reach the server before the count is compared
        // with zero.
        QTest::qWait(50);
        QCOMPARE(server_.RequestCount(), 0);
        QCOMPARE(Sorvane::Test::LogLines().size(), mark);
        QVERIFY(!QFile::exists(Target("incomplete.bin")));
    }

    // Only the first answer counts: "Продолжить" and then a close before the form is gone.
    void firstAnswerOnly() {
        server_.SetResponse("/dist", Reply(200, "payload"));
        Request request;
        request.url = server_.Url("/dist").toStdString();
        request.savePath = Target("first.bin").toStdString();
        QPointer<CryptoProForm> shown;
        const auto response = Download(request, [&](CryptoProForm& form) {
            shown = &form;
            FillAndContinue(form);
            form.close();
            // The form is used after close(), so the test depends on it being deleted later, from
            // the event loop. The last check waits for that deletion through the QPointer.
            emit form.UserEntered(User{"Other", "Other", "other@x.ru"});
        });
        QVERIFY(response);
        QCOMPARE(response->code, 0);
        QCOMPARE(server_.RequestCount(), 1);
        QVERIFY(server_.Requests().first().body.contains("Ivan Petrov"));
        QVERIFY(!server_.Requests().first().body.contains("Other"));
        QTRY_VERIFY(shown.isNull());
    }

    void formAsReceived() {
        Request request;
        request.url = server_.Url("/products/downloads/log").toStdString();
        // The length is given because construction from a plain literal would stop at the NUL: 7
        // characters, the NUL and 4 more make 12. The server must receive only the first 7.
        request.product = std::string("CSP 5.0\0tail", 12);  // sent up to the NUL
        request.savePath = Target("parts.bin").toStdString();
        const int mark = Sorvane::Test::LogLines().size();
        server_.SetResponse("/products/downloads/log", Reply(200, "x"));

        const auto response = Download(request, [](CryptoProForm& form) {
            // The Cyrillic name is set directly and the single space typed afterwards lands behind
            // it. Together with the leading spaces of the e-mail and the "&", this shows that
            // values are sent untrimmed and unescaped.
            form.findChild<QLineEdit*>("fullNameLineEdit")
                ->setText(QString::fromUtf8("Иванов Иван"));
            FillAndContinue(form, " ", "  ivan@example.org", "Org & Co");
        });
        QVERIFY(response);
        QCOMPARE(response->code, 0);

        QCOMPARE(server_.RequestCount(), 1);
        const auto received = server_.Requests().first();
        QCOMPARE(received.method, QByteArray("POST"));
        QCOMPARE(received.path, QByteArray("/products/downloads/log"));
        const QByteArray contentType = received.headers.value("content-type");
        QVERIFY2(contentType.startsWith("multipart/form-data; boundary="), contentType);

        const auto parts = FormParts(contentType, received.body);
        QCOMPARE(parts.size(), 4);
        const char* names[] = {"product", "username", "company", "email"};
        for (int i = 0; i < 4; ++i) {
            // The whole header block is compared, so an additional header in a part, such as a
            // content type, would fail the test, as would a different order of the parts.
            QCOMPARE(parts[i].first,
                     QByteArray("Content-Disposition: form-data; name=\"") + names[i] + "\"");
        }
        QCOMPARE(parts[0].second, QByteArray("CSP 5.0"));
        QCOMPARE(parts[1].second, QString::fromUtf8("Иванов Иван ").toUtf8());
        QCOMPARE(parts[2].second, QByteArray("Org & Co"));
        QCOMPARE(parts[3].second, QByteArray("  ivan@example.org"));

        const QString logged = Sorvane::Test::LogPartsSince(mark).join('\n');
        // The log holds a readable rendering, not the bytes sent: it has a fixed boundary and the
        // host from the build's macro, although the request went to the local server. The macro
        // must expand to a string literal to join its neighbours. Only the start is compared,
        // because more log text may follow the request.
        const QString expected = QString::fromUtf8(
            "[TRACE] OnCryptoProRequest:\n"
            "POST /products/downloads/log HTTP/1.1\n"
            "Host: " SORVANE_CRYPTOPRO_LOG_HOST
            "\n"
            "Content-Type: multipart/form-data; \n"
            "boundary=----WebKitFormBoundary7MA4YWxkTrZu0gW\n"
            "\n"
            "------WebKitFormBoundary7MA4YWxkTrZu0gW\n"
            "Content-Disposition: form-data; name=\"product\"\n"
            "\n"
            "CSP 5.0\n"
            "------WebKitFormBoundary7MA4YWxkTrZu0gW\n"
            "Content-Disposition: form-data; name=\"username\"\n"
            "\n"
            "Иванов Иван \n"
            "------WebKitFormBoundary7MA4YWxkTrZu0gW\n"
            "Content-Disposition: form-data; name=\"company\"\n"
            "\n"
            "Org & Co\n"
            "------WebKitFormBoundary7MA4YWxkTrZu0gW\n"
            "Content-Disposition: form-data; name=\"email\"\n"
            "\n"
            "  ivan@example.org\n"
            "------WebKitFormBoundary7MA4YWxkTrZu0gW--\n");
        QVERIFY2(logged.startsWith(expected), qPrintable(logged));
    }

    void replyHeaders_data() {
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("gost");
        QTest::addColumn<QString>("version");

        QTest::newRow("upper-case names")
            << Headers{{"DISTRIBUTION-NUMBER", "42"}, {"GOST", "2012"}, {"VERSION", "5.0.12000"}}
            << 42 << "2012"
            << "5.0.12000";
        QTest::newRow("names in any case, values as sent")
            << Headers{{"distribution-number", "7"}, {"Gost", "Gost-R"}, {"Version", "v5 Beta"}}
            << 7 << "Gost-R"
            << "v5 Beta";
        // Leading digits are enough; what follows them is ignored. Without digits at the start the
        // number is 0, as the next row shows.
        QTest::newRow("number followed by letters")
            << Headers{{"DISTRIBUTION-NUMBER", "42abc"}} << 42 << ""
            << "";
        QTest::newRow("no number at the start")
            << Headers{{"DISTRIBUTION-NUMBER", "abc42"}} << 0 << ""
            << "";
        QTest::newRow("negative number") << Headers{{"Distribution-Number", "-3"}} << -3 << ""
                                         << "";
        // 99999999999 is above the largest 32-bit int, 2147483647. The expected result is 0,
        // neither the nearest limit nor a wrapped value.
        QTest::newRow("number too large for an int")
            << Headers{{"DISTRIBUTION-NUMBER", "99999999999"}} << 0 << ""
            << "";
        QTest::newRow("no such headers") << Headers{{"X-Other", "1"}} << 0 << ""
                                         << "";
    }

    void replyHeaders() {
        QFETCH(Headers, headers);
        QFETCH(int, number);
        QFETCH(QString, gost);
        QFETCH(QString, version);

        // The code is 0 and the file is written in every row: a missing or unreadable header does
        // not make the download fail.
        HttpResponse reply = Reply(200, "distribution bytes");
        reply.headers = headers;
        server_.SetResponse("/dist", reply);
        const auto response = Download(DistRequest("headers.bin"), Answer);
        QVERIFY(response);
        QCOMPARE(response->code, 0);
        QCOMPARE(response->distributionNumber, number);
        QCOMPARE(QString::fromStdString(response->gost), gost);
        QCOMPARE(QString::fromStdString(response->version), version);
        QCOMPARE(ReadFile(Target("headers.bin")), QByteArray("distribution bytes"));
    }

    void existingFileReplaced() {
        // The old content is longer than the new, so a file that was overwritten without being
        // truncated would show its old tail.
        WriteFile(Target("replace.bin"), "an older and longer distribution");
        server_.SetResponse("/dist", Reply(200, "new"));
        const auto response = Download(DistRequest("replace.bin"), Answer);
        QVERIFY(response);
        QCOMPARE(response->code, 0);
        QCOMPARE(ReadFile(Target("replace.bin")), QByteArray("new"));
    }

    // No distribution, no file: an existing file stays as it was.
    void failures_data() {
        // Status 0 is not an HTTP status; it tells the test to use a port where nothing listens.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");

        QTest::newRow("empty body")
            << 200 << QByteArray() << "[ERROR] OnCSPDownloaded: failed: reply body size is 0";
        QTest::newRow("not found") << 404 << QByteArray("no such product")
                                   << "[ERROR] OnCSPDownloaded: failed: QNetworkReply error: 203";
        QTest::newRow("server error")
            << 500 << QByteArray("oops")
            << "[ERROR] OnCSPDownloaded: failed: QNetworkReply error: 401";
        // Qt reports no network error for a redirect that it does not follow, so this reply is
        // refused by its status code and the message differs from the 404 and 500 rows.
        QTest::newRow("redirect, not followed")
            << 302 << QByteArray("moved")
            << "[ERROR] OnCSPDownloaded: failed: HTTP status code 302";
        // 204 is a success status, so the reply gets past the status check and is refused for its
        // empty body, with the same message as the first row.
        QTest::newRow("no content")
            << 204 << QByteArray() << "[ERROR] OnCSPDownloaded: failed: reply body size is 0";
        QTest::newRow("connection refused")
            << 0 << QByteArray() << "[ERROR] OnCSPDownloaded: failed: QNetworkReply error: 1";
    }

    // The rows also fix the order of checks in the downloader. Network errors and bad statuses end
    // it before the headers are read, so gost stays empty; the body size is checked after them, so
    // gost is "kept". The target is left alone in all cases.
    void failures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);

        // Written again for every row, since the rows share the file and each must find it intact.
        WriteFile(Target("kept.bin"), "previous");
        HttpResponse reply = Reply(status, body);
        reply.headers = {{"GOST", "kept"}};
        if (status == 302) {
            reply.redirectTo = server_.Url("/elsewhere").toUtf8();
        }
        server_.SetResponse("/dist", reply);
        Request request = DistRequest("kept.bin");
        if (status == 0) {
            request.url = ClosedPortUrl();
        }
        const int mark = Sorvane::Test::LogLines().size();

        const auto response = Download(request, Answer);
        QVERIFY(response);
        QCOMPARE(response->code, 1);
        QCOMPARE(ReadFile(Target("kept.bin")), QByteArray("previous"));
        // Shows that the failure came from the server's reply and not from a request that was
        // never sent; only the closed-port row is exempt.
        QVERIFY(!server_.Requests().isEmpty() || status == 0);
        QVERIFY2(Sorvane::Test::LogMessagesSince(mark).contains(logged),
                 qPrintable(Sorvane::Test::LogMessagesSince(mark).join('\n')));
        // Header values read before the body check stay in the response.
        QCOMPARE(response->gost, std::string(logged.endsWith("is 0") ? "kept" : ""));
        QVERIFY(!QFile::exists(Target("elsewhere")));
    }

    void unwritableTarget_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << "missing/dist.bin";
        QTest::newRow("a folder") << "folder";
    }

    void unwritableTarget() {
        QFETCH(QString, target);
        // On the second row the folder already exists and mkdir returns false, which does no harm.
        // The "missing" folder is never created, so opening a file in it fails.
        QDir(work_.path()).mkdir("folder");
        server_.SetResponse("/dist", Reply(200, "payload"));
        const int mark = Sorvane::Test::LogLines().size();
        const auto response = Download(DistRequest(target), Answer);
        QVERIFY(response);
        QCOMPARE(response->code, 1);
        const QString expected =
            "[ERROR] OnCSPDownloaded: failed: unable open " + Target(target) + " for writing";
        QVERIFY2(Sorvane::Test::LogMessagesSince(mark).contains(expected),
                 qPrintable(Sorvane::Test::LogMessagesSince(mark).join('\n')));
        QVERIFY(QFileInfo(Target("folder")).isDir());
    }

    // The reply is logged with its status and headers; credentials are masked.
    void replyLogged() {
        HttpResponse reply = Reply(200, "payload");
        // One masked name is in mixed case and the other in lower case, so the match cannot depend
        // on one spelling. The names themselves are logged as they were sent.
        reply.headers = {
            {"GOST", "2012"}, {"Set-Cookie", "session=s3cr3t"}, {"authorization", "Bearer t0k3n"}};
        server_.SetResponse("/dist", reply);
        const int mark = Sorvane::Test::LogLines().size();
        QVERIFY(Download(DistRequest("logged.bin"), Answer));
        const QStringList lines = Sorvane::Test::LogPartsSince(mark);
        const int at = lines.indexOf("[TRACE] OnCryptoProResponse:");
        QVERIFY2(at >= 0, qPrintable(lines.join('\n')));
        QCOMPARE(lines.value(at + 1), QString("HttpCode: 200"));
        // Takes all lines after the status, to the end of the log. The headers are then looked up
        // by content, so their order and any others in between do not matter.
        const QStringList headers = lines.mid(at + 2);
        QVERIFY(headers.contains("GOST: 2012"));
        QVERIFY(headers.contains("Set-Cookie: ***"));
        QVERIFY(headers.contains("authorization: ***"));
        // Searches everything logged since the mark, so the secret may not appear in another entry
        // either.
        QVERIFY(!lines.join('\n').contains("s3cr3t"));
        QVERIFY(!lines.join('\n').contains("t0k3n"));
    }

    void progressPercent_data() {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent");  // -1: nothing reported

        // A total of 0 gives no percentage, which also avoids a division by zero. Otherwise the
        // value is rounded to the nearest whole number and capped at 100: 2 of 3 is 66.7 and gives
        // 67, 1 of 200 is 0.5 and gives 1, 7 of 3 gives 100.
        QTest::newRow("0 of 0") << qint64(0) << qint64(0) << -1;
        QTest::newRow("5 of 0") << qint64(5) << qint64(0) << -1;
        QTest::newRow("0 of 3") << qint64(0) << qint64(3) << 0;
        QTest::newRow("1 of 3") << qint64(1) << qint64(3) << 33;
        QTest::newRow("2 of 3") << qint64(2) << qint64(3) << 67;
        QTest::newRow("half rounds up") << qint64(1) << qint64(200) << 1;
        QTest::newRow("3 of 3") << qint64(3) << qint64(3) << 100;
        QTest::newRow("more than the total") << qint64(7) << qint64(3) << 100;
        // Qt passes -1 when the size is unknown, and the fixed size of 10945024 bytes takes its
        // place: 5472512 is exactly half of it.
        QTest::newRow("unknown total, half of the fixed one")
            << qint64(5472512) << qint64(-1) << 50;
        QTest::newRow("unknown total, twice the fixed one")
            << qint64(2 * 10945024) << qint64(-1) << 100;
    }

    void progressPercent() {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        const auto result = CryptoProDownloader::ProgressPercent(received, total);
        // -1 can stand for "no value" because real results lie between 0 and 100.
        QCOMPARE(result.value_or(-1), percent);
    }

    // Reports as the reply arrives, against the announced size or the fixed one; Qt's own
    // last report names the size once the body is complete.
    void progressReported_data() {
        QTest::addColumn<bool>("noLength");
        QTest::addColumn<int>("most");  // the largest report before the last
        QTest::newRow("size announced") << false << 100;
        // The body is 1094502 of the assumed 10945024 bytes, so reports stay at or below 10 until
        // the last one jumps to 100.
        QTest::newRow("size not announced") << true << 10;
    }

    void progressReported() {
        QFETCH(bool, noLength);
        QFETCH(int, most);

        HttpResponse reply = Reply(200, QByteArray(1094502, 'd'));  // a tenth of the fixed size
        reply.noLength = noLength;
        // 1094502 bytes in chunks of 131072 make 9 chunks. At 60 ms apart they take about half a
        // second, long enough for several reports in spite of Qt's limit.
        reply.chunkSize = 128 * 1024;
        reply.chunkDelayMs = 60;  // Qt reports progress at most every 100 ms
        server_.SetResponse("/dist", reply);

        // The test does not assume which thread calls progress, so the list is guarded both there
        // and in the checks below.
        std::mutex mutex;
        QList<int> reports;
        Request request = DistRequest("progress.bin");
        request.progress = [&](int percent) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.append(percent);
        };
        const auto response = Download(request, Answer);
        QVERIFY(response);
        QCOMPARE(response->code, 0);
        std::lock_guard<std::mutex> lock(mutex);
        QVERIFY2(reports.size() >= 3, qPrintable(QString::number(reports.size())));
        QCOMPARE(reports.last(), 100);
        // Starts at 1 to have a predecessor to compare with, and leaves out the last report, which
        // is 100 even where the limit is 10.
        for (int i = 1; i < reports.size() - 1; ++i) {
            QVERIFY(reports[i] >= reports[i - 1]);
            QVERIFY2(reports[i] <= most, qPrintable(QString::number(reports[i])));
        }
        // At least one value strictly between 0 and 100 proves that progress arrives during the
        // transfer and not just at its ends.
        QVERIFY(
            std::any_of(reports.begin(), reports.end(), [](int p) { return p > 0 && p < 100; }));
    }

private:
    static HttpResponse Reply(int status, QByteArray const& body) {
        HttpResponse reply;
        reply.status = status;
        reply.body = body;
        return reply;
    }

    // Needed as a wrapper: default arguments are lost when a function is passed as a
    // std::function, so FillAndContinue itself would not fit the one-parameter signature.
    static void Answer(CryptoProForm& form) { FillAndContinue(form); }

    // Only joins the paths; nothing is created, so a target may name a folder that does not exist.
    QString Target(QString const& name) const { return QDir(work_.path()).filePath(name); }

    Request DistRequest(QString const& target) const {
        Request request;
        request.url = server_.Url("/dist").toStdString();
        request.product = "csp";
        request.savePath = Target(target).toStdString();
        return request;
    }

    // Listening without a port number lets the system choose a free one, and closing the server
    // leaves nobody there to accept a connection. The port is read first because serverPort()
    // returns 0 once the server is closed.
    static std::string ClosedPortUrl() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return "http://127.0.0.1:" + std::to_string(port) + "/dist";
    }

    // Declared first and so destroyed last: the data folder is still there while the server and
    // the work folder go away.
    std::unique_ptr<QTemporaryDir> dataDir_;
    // One folder for the whole run, deleted with the test object. Files from earlier tests stay in
    // it.
    QTemporaryDir work_;
    HttpServer server_;
};

// Takes the place of QTEST_MAIN, which would create a plain QApplication instead of the program's
// Application. The application object comes first because widgets need it, and it outlives the
// test object. qExec returns the number of failures, so the exit code is 0 only if all tests pass.
int main(int argc, char** argv) {
    Application app(argc, argv);
    TestCryptoProDownloader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crypto_pro_downloader.moc"
