#include <QtTest>

#include "core/global_holder.h"
#include "core/logger.h"
#include "qdependent/logs_sender.h"
#include "tests/support/hostile.h"
#include "tests/support/http_server.h"
#include "tests/support/test_log.h"

using Sorvane::Core::GlobalHolder;
using Sorvane::Core::Logger;
using Sorvane::QDependent::LogsSender;
using Sorvane::Test::HttpRequest;
using Sorvane::Test::HttpResponse;
using Sorvane::Test::HttpServer;
using Level = Logger::Level;

Q_DECLARE_METATYPE(HttpResponse)

namespace {

constexpr int kTimeout = LogsSender::kUploadTimeoutMs_;

QStringList Bodies(const QList<HttpRequest>& requests) {
    QStringList out;
    for (const auto& request : requests) {
        out << QString::fromUtf8(request.body);
    }
    return out;
}

// The message part of a remote line: after "[time] [LEVEL] [guid] [fingerprint] ".
QString RemoteText(const QString& body) {
    static const QRegularExpression prefix(
        "^\\[[^\\]]*\\] \\[[A-Z]*\\] \\[run-guid\\] \\[1234567890\\] ");
    return QString(body).remove(prefix);
}

}  // namespace

class TstLogsSender : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        data_ = Sorvane::Test::UseTempDataDir();
        QVERIFY(data_);
        GlobalHolder::Guid() = "run-guid";
        GlobalHolder::Fingerprint() = "1234567890";
        QVERIFY(server_.Start());
        GlobalHolder::LogsSendingUrl() = server_.Url("/signlog/").toStdString();
    }

    void init() {
        server_.ClearResponses();
        server_.ClearRequests();
        GlobalHolder::LogsSendingUrl() = server_.Url("/signlog/").toStdString();
        Logger::EnableSending(true);
    }

    void cleanup() { Logger::EnableSending(false); }

    void cleanupTestCase() { Logger::EnableSending(false); }

    // Each line once, in order, as its UTF-8 bytes, with the run's identity in front.
    void linesArriveInOrder() {
        QStringList sent;
        for (int i = 0; i < 10; ++i) {
            sent << QString("строка %1 ✓").arg(i);
            Logger::Log(sent.last().toStdString(), Level::kInfo, true);
        }
        QVERIFY(server_.WaitForRequests(10, 10000));
        QTest::qWait(100);
        const QList<HttpRequest> requests = server_.Requests();
        QCOMPARE(requests.size(), 10);
        for (int i = 0; i < requests.size(); ++i) {
            QCOMPARE(requests[i].method, QByteArray("PUT"));
            QCOMPARE(requests[i].path, QByteArray("/signlog/"));
            QCOMPARE(requests[i].headers.value("content-type"), QByteArray("text/plain"));
            QVERIFY(
                requests[i].body.endsWith(("[INFO] [run-guid] [1234567890] " + sent[i]).toUtf8()));
            QCOMPARE(RemoteText(QString::fromUtf8(requests[i].body)), sent[i]);
            QVERIFY(!requests[i].body.endsWith('\n'));
        }
        // The file line and the remote line carry the same time stamp.
        const QStringList lines = Sorvane::Test::LogLines();
        const QString fileLine = lines[lines.size() - 10];
        const QString stamp = fileLine.left(fileLine.indexOf("] ") + 1);
        QVERIFY(QString::fromUtf8(requests[0].body).startsWith(stamp + " [INFO] [run-guid]"));
    }

    // Step and failure lines go out too; a line logged with send false stays in the file.
    void whatIsSent() {
        Logger::Log("local only", Level::kInfo, false);
        Logger::Log("Step", Logger::Status::kStart, true);
        Logger::FuncFailed("Download", "cannot create QNetworkReply");
        QVERIFY(server_.WaitForRequests(2, 10000));
        QTest::qWait(200);
        QStringList texts;
        for (const QString& body : Bodies(server_.Requests())) {
            texts << RemoteText(body);
        }
        QCOMPARE(texts,
                 (QStringList{"Step: start", "Download: failed: cannot create QNetworkReply"}));
        QVERIFY(Sorvane::Test::LogMessages().contains("[INFO] local only"));
    }

    // A value with a line feed: one escaped line in the file and the same text in the upload.
    void lineFeedEscapedInFileAndUpload() {
        const int mark = Sorvane::Test::LogLines().size();
        Logger::Log("cfg value: a\n[01 x 00:00:00:000 2026] [ERROR] forged", Level::kInfo, true);
        QVERIFY(server_.WaitForRequests(1, 10000));
        const QString escaped = "cfg value: a\\n[01 x 00:00:00:000 2026] [ERROR] forged";
        QCOMPARE(Sorvane::Test::LogMessagesSince(mark), QStringList{"[INFO] " + escaped});
        const QByteArray body = server_.Requests()[0].body;
        QVERIFY(!body.contains('\n'));
        QCOMPARE(RemoteText(QString::fromUtf8(body)), escaped);
    }

    // Lines logged while the address is empty or sending is off are never sent: the marker
    // sent afterwards is the first request the server sees.
    void nothingSentWithoutAddressOrSender() {
        GlobalHolder::LogsSendingUrl().clear();
        Logger::Log("no address", Level::kInfo, true);
        Logger::EnableSending(false);
        Logger::Log("sending off", Level::kInfo, true);
        GlobalHolder::LogsSendingUrl() = server_.Url("/signlog/").toStdString();
        Logger::Log("still off", Level::kInfo, true);
        Logger::EnableSending(true);
        Logger::Log("marker", Level::kInfo, true);
        QVERIFY(server_.WaitForRequests(1, 10000));
        QTest::qWait(200);
        QCOMPARE(server_.RequestCount(), 1);
        QCOMPARE(RemoteText(QString::fromUtf8(server_.Requests()[0].body)), QString("marker"));
    }

    void errorAnswerDoesNotStopTheNext() {
        server_.SetStatus("/signlog/", 500, "no");
        Logger::Log("first", Level::kInfo, true);
        Logger::Log("second", Level::kInfo, true);
        QVERIFY(server_.WaitForRequests(2, 10000));
        QCOMPARE(RemoteText(QString::fromUtf8(server_.Requests()[1].body)), QString("second"));
        const QStringList messages = Sorvane::Test::LogMessages();
        QCOMPARE(messages.last(), QString("[INFO] second"));  // the sender logged nothing
    }

    // A server that never answers holds the queue for the upload time-out only.
    void silentServerHoldsTheQueueForTheTimeOut() {
        server_.SetStall("/signlog/");
        QElapsedTimer clock;
        clock.start();
        Logger::Log("held", Level::kInfo, true);
        Logger::Log("next", Level::kInfo, true);
        QVERIFY(server_.WaitForRequests(1, 5000));
        QVERIFY(server_.WaitForRequests(2, kTimeout + 5000));
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= kTimeout - 100, qPrintable(QString::number(elapsed)));
        QCOMPARE(RemoteText(QString::fromUtf8(server_.Requests()[1].body)), QString("next"));
    }

    // Switching off with lines queued waits only for the upload under way and drops the rest.
    void switchingOffDropsTheQueue() {
        server_.SetStall("/signlog/");
        for (int i = 0; i < 5; ++i) {
            Logger::Log(QString("queued %1").arg(i).toStdString(), Level::kInfo, true);
        }
        QVERIFY(server_.WaitForRequests(1, 5000));
        QElapsedTimer clock;
        clock.start();
        Logger::EnableSending(false);
        QVERIFY2(clock.elapsed() < kTimeout + 1000, qPrintable(QString::number(clock.elapsed())));
        server_.ClearResponses();
        QTest::qWait(500);
        QCOMPARE(server_.RequestCount(), 1);
    }

    // Whatever the log server answers, the upload asks for the body as sent, keeps none of
    // it and ends within its time-out; the next line follows.
    void hostileAnswers_data() {
        QTest::addColumn<HttpResponse>("answer");
        HttpResponse bomb;  // 4 MB that unpack to some 600 MB
        bomb.body = Sorvane::Test::GzipBomb(4 * 1024 * 1024);
        bomb.headers = {{"Content-Encoding", "gzip"}};
        HttpResponse endless;
        endless.endless = true;
        QTest::newRow("gzip bomb") << bomb;
        QTest::newRow("endless answer") << endless;
    }
    void hostileAnswers() {
        QFETCH(HttpResponse, answer);
        server_.SetResponse("/hostile", answer);
        Logger::EnableSending(false);
        Sorvane::Test::ResetPeakResident();
        const qint64 before = Sorvane::Test::PeakResidentKb();
        QVERIFY(before > 0);
        QElapsedTimer clock;
        {
            LogsSender sender;
            GlobalHolder::LogsSendingUrl() = server_.Url("/hostile").toStdString();
            sender.Send(QStringLiteral("to a hostile server"));
            GlobalHolder::LogsSendingUrl() = server_.Url("/signlog/").toStdString();
            sender.Send(QStringLiteral("next"));
            QVERIFY(server_.WaitForRequests(1, 5000));
            clock.start();
            QVERIFY(server_.WaitForRequests(2, kTimeout + 3000));
        }
        QVERIFY2(clock.elapsed() < kTimeout + 2000, qPrintable(QString::number(clock.elapsed())));
        const qint64 grown = Sorvane::Test::PeakResidentKb() - before;
        QVERIFY2(grown < 200 * 1024, qPrintable(QString("peak grew by %1 KiB").arg(grown)));
        const auto requests = server_.Requests();
        QCOMPARE(requests[0].headers.value("accept-encoding"), QByteArray("identity"));
        QCOMPARE(requests[1].body, QByteArray("next"));
    }

    // A sender made and destroyed directly, without the logger.
    void senderAlone() {
        Logger::EnableSending(false);
        {
            LogsSender sender;
            sender.Send(QStringLiteral("direct"));
            QVERIFY(server_.WaitForRequests(1, 10000));
        }
        QCOMPARE(server_.Requests()[0].body, QByteArray("direct"));
    }

private:
    std::unique_ptr<QTemporaryDir> data_;
    HttpServer server_;
};

QTEST_GUILESS_MAIN(TstLogsSender)
#include "tst_logs_sender.moc"
