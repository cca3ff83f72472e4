#include <QtTest>

#include <QTcpServer>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

#include "qdependent/direct_downloader.h"
#include "tests/support/http_server.h"
#include "tests/support/test_log.h"

using Sorvane::QDependent::DirectDownloader;
using Sorvane::Test::HttpResponse;
using Sorvane::Test::HttpServer;

Q_DECLARE_METATYPE(HttpResponse)

namespace {

QByteArray Pattern(int size) {
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        out[i] = static_cast<char>('a' + (i * 7 + i / 1024) % 26);
    }
    return out;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

}  // namespace

class TstDirectDownloader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        data_ = Sorvane::Test::UseTempDataDir();
        QVERIFY(data_);
        QVERIFY(server_.Start(root_.path()));
        QString cert;
        QString key;
        QVERIFY(HttpServer::MakeTestCertificate(certDir_.path(), &cert, &key));
        QVERIFY(HttpServer::TrustCertificate(cert));
        QVERIFY(server_.StartTls(cert, key));
        WriteFile(root_.filePath("pkg.bin"), Pattern(300 * 1024));
    }

    void init() {
        target_ = std::make_unique<QTemporaryDir>();
        QVERIFY(target_->isValid());
    }

    // The body lands whole at the target; percents follow the announced length.
    void fetches_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<bool>("existing");  // a file is already at the target
        QTest::addColumn<bool>("percentsBeforeEnd");
        HttpResponse plain;
        plain.body = Pattern(200 * 1024);
        plain.chunkSize = 16 * 1024;
        plain.chunkDelayMs = 20;  // several notifications on the way
        HttpResponse noLength = plain;
        noLength.noLength = true;
        HttpResponse empty;
        QTest::newRow("with length") << "/plain" << plain << false << true;
        QTest::newRow("without length") << "/no-length" << noLength << false << false;
        QTest::newRow("empty body") << "/empty" << empty << false << false;
        QTest::newRow("replaces a file") << "/plain" << plain << true << true;
    }
    void fetches() {
        QFETCH(QString, path);
        QFETCH(HttpResponse, response);
        QFETCH(bool, existing);
        QFETCH(bool, percentsBeforeEnd);
        server_.SetResponse(path, response);
        const QString file = target_->filePath("out.bin");
        if (existing) {
            WriteFile(file, QByteArray(500 * 1024, 'x'));
        }
        QList<int> percents;
        const int result = DirectDownloader().Download(
            server_.Url(path).toStdString(), file.toStdString(), [&](int p) { percents << p; });
        QCOMPARE(result, 0);
        QCOMPARE(ReadFile(file), response.body);
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.last(), 100);
        percents.removeLast();
        // Without a length Qt's last notification counts the body as its own total: 100.
        QCOMPARE(std::any_of(percents.begin(), percents.end(), [](int p) { return p < 100; }),
                 percentsBeforeEnd);
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QCOMPARE(QDir(target_->path()).entryList(QDir::Files), QStringList{"out.bin"});
    }

    void servedFileWithoutCallback() {
        const QString file = target_->filePath("pkg.bin");
        QCOMPARE(DirectDownloader().Download(server_.Url("/pkg.bin").toStdString(),
                                             file.toStdString(), {}),
                 0);
        QCOMPARE(ReadFile(file), ReadFile(root_.filePath("pkg.bin")));
    }

    // A failed download logs why, once, and leaves the target as it was.
    void fails_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("existing");
        // The one ERROR line's text after "operator(): failed: "; @URL stands for the address.
        QTest::addColumn<QString>("logged");
        const QString notFound =
            QStringLiteral("Error transferring @URL - server replied: Not Found");
        QTest::newRow("404, no file") << "/missing.bin" << false << notFound;
        QTest::newRow("404, file kept") << "/missing.bin" << true << notFound;
        QTest::newRow("500") << "/error" << true
                             << "Error transferring @URL - server replied: Internal Server Error";
        QTest::newRow("refused connection") << "refused" << true << "Connection refused";
        QTest::newRow("https to http redirect") << "tls-downgrade" << true << "Insecure redirect";
        QTest::newRow("redirect loop") << "/loop" << true << "Too many redirects";
        QTest::newRow("redirect to a file address")
            << "/to-file" << true << "Unknown protocol specified";
        QTest::newRow("redirect to a data address")
            << "/to-data" << false << "Unknown protocol specified";
    }
    void fails() {
        QFETCH(QString, url);
        QFETCH(bool, existing);
        QFETCH(QString, logged);
        server_.SetStatus("/error", 500, "boom");
        server_.SetRedirect("/downgrade", server_.Url("/pkg.bin"));
        server_.SetRedirect("/loop", server_.Url("/loop"));
        server_.SetRedirect("/to-file", "file://" + root_.filePath("pkg.bin"));
        server_.SetRedirect("/to-data", "data:application/octet-stream;base64,QUJD");
        if (url == "refused") {
            QTcpServer probe;  // a port that was free a moment ago and now refuses
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            const quint16 port = probe.serverPort();
            probe.close();
            url = QStringLiteral("http://127.0.0.1:%1/x").arg(port);
        } else if (url == "tls-downgrade") {
            url = server_.TlsUrl("/downgrade");
        } else {
            url = server_.Url(url);
        }
        const QString file = target_->filePath("kept.bin");
        if (existing) {
            WriteFile(file, "old content");
        }
        const int mark = Sorvane::Test::LogLines().size();
        QCOMPARE(DirectDownloader().Download(url.toStdString(), file.toStdString(), {}), 1);
        QCOMPARE(QFileInfo::exists(file), existing);
        if (existing) {
            QCOMPARE(ReadFile(file), QByteArray("old content"));
        }
        QCOMPARE(QDir(target_->path()).entryList(QDir::Files).size(), existing ? 1 : 0);
        // Events still queued for the reply must not log again.
        QCoreApplication::processEvents();
        QCOMPARE(
            Sorvane::Test::LogMessagesSince(mark),
            QStringList{"[ERROR] operator(): failed: " + QString(logged).replace("@URL", url)});
    }

    // The refusal above is the redirect policy's: TLS itself works, and so do redirects
    // that do not lower the security.
    void redirectsFollowed_data() {
        QTest::addColumn<bool>("fromTls");
        QTest::addColumn<bool>("toTls");
        QTest::newRow("http to http") << false << false;
        QTest::newRow("https to https") << true << true;
        QTest::newRow("http to https") << false << true;
    }
    void redirectsFollowed() {
        QFETCH(bool, fromTls);
        QFETCH(bool, toTls);
        const QString to = toTls ? server_.TlsUrl("/pkg.bin") : server_.Url("/pkg.bin");
        server_.SetRedirect("/hop", to);
        const QString from = fromTls ? server_.TlsUrl("/hop") : server_.Url("/hop");
        const QString file = target_->filePath("hop.bin");
        QCOMPARE(DirectDownloader().Download(from.toStdString(), file.toStdString(), {}), 0);
        QCOMPARE(ReadFile(file), ReadFile(root_.filePath("pkg.bin")));
    }

    void missingFolder() {
        const QString file = target_->filePath("no/such/folder/x.bin");
        const int mark = Sorvane::Test::LogLines().size();
        QCOMPARE(DirectDownloader().Download(server_.Url("/pkg.bin").toStdString(),
                                             file.toStdString(), {}),
                 1);
        QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
                 QStringList{"[ERROR] operator(): failed: unable open " + file + " for writing"});
    }

    // More data than announced (a chunked body under a smaller Content-Length): percents
    // above 100 are passed on as they come.
    void percentsAbove100PassedOn() {
        const QByteArray body = Pattern(256 * 1024);
        HttpResponse overrun;
        overrun.noLength = true;
        overrun.chunkSize = 8 * 1024;
        overrun.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
        overrun.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("65536")));
        for (int at = 0; at < body.size(); at += 16 * 1024) {
            overrun.body +=
                QByteArray::number(16 * 1024, 16) + "\r\n" + body.mid(at, 16 * 1024) + "\r\n";
        }
        overrun.body += "0\r\n\r\n";
        server_.SetResponse("/overrun", overrun);
        QList<int> percents;
        const QString file = target_->filePath("overrun.bin");
        QCOMPARE(DirectDownloader().Download(server_.Url("/overrun").toStdString(),
                                             file.toStdString(), [&](int p) { percents << p; }),
                 0);
        QCOMPARE(ReadFile(file), body);
        QString seen;
        for (int p : percents)
            seen += QString::number(p) + ' ';
        QVERIFY2(*std::max_element(percents.begin(), percents.end()) > 100, qPrintable(seen));
        QCOMPARE(percents.last(), 100);
    }

    // The time-out measures inactivity: a stall ends the download, a slow steady
    // transfer longer than the time-out does not.
    void inactivity_data() {
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<int>("result");
        HttpResponse silent;
        silent.stall = true;
        HttpResponse partial;
        partial.body = Pattern(64 * 1024);
        partial.stallAfter = 10 * 1024;
        HttpResponse steady;
        steady.body = Pattern(12 * 1024);
        steady.chunkSize = 1024;
        steady.chunkDelayMs = 150;    // 12 chunks: about 1.7 s in all
        HttpResponse trickle;         // a byte every 100 ms: never silent, far below 1 KiB a window
        trickle.body = Pattern(100);  // ten seconds
        trickle.chunkSize = 1;
        trickle.chunkDelayMs = 100;
        QTest::newRow("no answer") << silent << 1;
        QTest::newRow("trickle") << trickle << 1;
        QTest::newRow("stalls mid-body") << partial << 1;
        QTest::newRow("slow but steady") << steady << 0;
    }
    void inactivity() {
        QFETCH(HttpResponse, response);
        QFETCH(int, result);
        server_.SetResponse("/slow", response);
        const QString file = target_->filePath("slow.bin");
        const int mark = Sorvane::Test::LogLines().size();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(DirectDownloader(600).Download(server_.Url("/slow").toStdString(),
                                                file.toStdString(), {}),
                 result);
        if (result == 0) {
            QVERIFY(clock.elapsed() > 1200);
            QCOMPARE(ReadFile(file), response.body);
        } else {
            QVERIFY(clock.elapsed() < 5000);
            QCOMPARE(QDir(target_->path()).entryList(QDir::Files), QStringList());  // no leftovers
            QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
                     QStringList{"[ERROR] operator(): failed: download timeout"});
        }
    }

    // The bounds a caller sets: the size refused as it comes (by the announced length before
    // any byte is written), the whole transfer's deadline, and a cancel from another thread.
    void limits_data() {
        QTest::addColumn<HttpResponse>("response");
        QTest::addColumn<qulonglong>("maxBytes");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<int>("cancelAfterMs");  // -1: never
        QTest::addColumn<QString>("error");      // empty: the download succeeds
        HttpResponse big;
        big.body = Pattern(2 * 1024 * 1024);
        HttpResponse bigNoLength = big;
        bigNoLength.noLength = true;
        HttpResponse steady;  // 12 KiB over about 1.7 s: never stalls
        steady.body = Pattern(12 * 1024);
        steady.chunkSize = 1024;
        steady.chunkDelayMs = 150;
        HttpResponse silent;
        silent.stall = true;
        const qulonglong mib = 1024 * 1024;
        QTest::newRow("announced length over the limit")
            << big << mib << 0 << -1
            << "the file of 2097152 bytes is larger than the limit of 1048576 bytes";
        QTest::newRow("no length, counted over the limit")
            << bigNoLength << mib << 0 << -1
            << "the file is larger than the limit of 1048576 bytes";
        QTest::newRow("exactly the limit") << big << 2 * mib << 0 << -1 << "";
        QTest::newRow("deadline passes while it moves")
            << steady << qulonglong(0) << 600 << -1 << "download deadline exceeded";
        QTest::newRow("deadline not reached") << steady << qulonglong(0) << 20000 << -1 << "";
        QTest::newRow("cancelled while the server is silent")
            << silent << qulonglong(0) << 0 << 300 << "download cancelled";
    }
    void limits() {
        QFETCH(HttpResponse, response);
        QFETCH(qulonglong, maxBytes);
        QFETCH(int, deadlineMs);
        QFETCH(int, cancelAfterMs);
        QFETCH(QString, error);
        server_.SetResponse("/limited", response);
        Sorvane::Core::DownloadLimits limits;
        limits.maxBytes = maxBytes;
        limits.deadlineMs = deadlineMs;
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        limits.cancel = cancel;
        std::thread canceller;
        if (cancelAfterMs >= 0) {
            canceller = std::thread([cancel, cancelAfterMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(cancelAfterMs));
                cancel->store(true);
            });
        }
        const QString file = target_->filePath("limited.bin");
        const int mark = Sorvane::Test::LogLines().size();
        QElapsedTimer clock;
        clock.start();
        const int result = DirectDownloader(10000).Download(server_.Url("/limited").toStdString(),
                                                            file.toStdString(), {}, limits);
        const qint64 took = clock.elapsed();
        if (canceller.joinable()) {
            canceller.join();
        }
        if (error.isEmpty()) {
            QCOMPARE(result, 0);
            QCOMPARE(ReadFile(file), response.body);
            return;
        }
        QCOMPARE(result, 1);
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
        QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
                 QStringList{"[ERROR] operator(): failed: " + error});
        QCOMPARE(QDir(target_->path()).entryList(QDir::Files), QStringList());
    }

    // The end of the body and the time-out in the same pass of the loop (the worker was busy
    // while both came due): one of them decides, once. A download reported as failed leaves
    // the earlier file as it was; one reported as done has the new body.
    void outcomeRacingTheEnd_data() {
        QTest::addColumn<bool>("deadline");  // the whole transfer's, else the inactivity one
        QTest::addColumn<QString>("error");
        QTest::newRow("inactivity time-out") << false << "download timeout";
        QTest::newRow("deadline") << true << "download deadline exceeded";
    }
    void outcomeRacingTheEnd() {
        QFETCH(bool, deadline);
        QFETCH(QString, error);
        HttpResponse halves;  // less than the 1 KiB that would restart the inactivity window
        halves.body = Pattern(600);
        halves.chunkSize = 300;
        halves.chunkDelayMs = 100;
        server_.SetResponse("/racing", halves);
        const QString file = target_->filePath("racing.bin");
        const QByteArray earlier("earlier installer");
        WriteFile(file, earlier);
        Sorvane::Core::DownloadLimits limits;
        limits.deadlineMs = deadline ? 300 : 0;
        // Holds the worker past the time-out while the rest of the body and its end come in.
        bool held = false;
        const auto progress = [&](int) {
            if (!std::exchange(held, true)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
            }
        };
        const int mark = Sorvane::Test::LogLines().size();
        const int result = DirectDownloader(deadline ? 10000 : 300)
                               .Download(server_.Url("/racing").toStdString(), file.toStdString(),
                                         progress, limits);
        QCoreApplication::processEvents();
        const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
        QVERIFY(held);
        if (result == 0) {
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
            QCOMPARE(ReadFile(file), halves.body);
        } else {
            QCOMPARE(lines, QStringList{"[ERROR] operator(): failed: " + error});
            QCOMPARE(ReadFile(file), earlier);
        }
        QCOMPARE(QDir(target_->path()).entryList(QDir::Files), QStringList{"racing.bin"});
    }

    // A disk that fills up mid-write (here a file-size limit) is a failed download: no
    // partial file, an existing one untouched.
    void shortWrite() {
        const QString file = target_->filePath("big.bin");
        WriteFile(file, "previous installer");
        HttpResponse big;
        big.body = Pattern(4 * 1024 * 1024);
        server_.SetResponse("/big", big);

        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        small.rlim_cur = 1024 * 1024;
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int mark = Sorvane::Test::LogLines().size();
        const int result =
            DirectDownloader().Download(server_.Url("/big").toStdString(), file.toStdString(), {});
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(result, 1);
        QCOMPARE(ReadFile(file), QByteArray("previous installer"));
        QCOMPARE(QDir(target_->path()).entryList(QDir::Files), QStringList{"big.bin"});
        const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("[ERROR] operator(): failed: unable write " + file),
                 qPrintable(lines[0]));
    }

    // A server whose certificate the process does not trust: reached only when the CA file
    // that SORVANE_CA_FILE names holds it.
    void extraCaFile_data() {
        QTest::addColumn<QString>("caFile");  // "@cert": the server's certificate
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("error");  // first line, by its start
        QTest::newRow("not set") << "" << 1 << "[ERROR] operator(): failed: ";
        QTest::newRow("the server's CA") << "@cert" << 0 << "";
        QTest::newRow("no certificate in the file")
            << "@junk" << 1 << "[ERROR] Download: failed: no CA certificate in ";
    }
    void extraCaFile() {
        QFETCH(QString, caFile);
        QFETCH(int, result);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QString cert, key;
        QVERIFY(HttpServer::MakeTestCertificate(dir.path(), &cert, &key));
        HttpServer other;
        QVERIFY(other.Start(root_.path()));
        QVERIFY(other.StartTls(cert, key));
        const QString junk = dir.filePath("junk.pem");
        WriteFile(junk, "no certificate\n");
        caFile.replace("@cert", cert).replace("@junk", junk);
        qputenv("SORVANE_CA_FILE", caFile.toUtf8());
        const int mark = Sorvane::Test::LogLines().size();
        const QString file = target_->filePath("pkg.bin");
        const int got = DirectDownloader().Download(other.TlsUrl("/pkg.bin").toStdString(),
                                                    file.toStdString(), {});
        qunsetenv("SORVANE_CA_FILE");
        QCOMPARE(got, result);
        const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
        if (result == 0) {
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
            QCOMPARE(ReadFile(file), ReadFile(root_.filePath("pkg.bin")));
        } else {
            QVERIFY(!lines.isEmpty());
            QVERIFY2(lines.first().startsWith(error), qPrintable(lines.first()));
            QVERIFY(!QFileInfo::exists(file));
        }
    }

    // A disk that is full ends the download at the first failed write, with the system's
    // reason, instead of reading the rest of a long (here slow) body.
    void firstFailedWriteEndsTheDownload() {
        const QString file = target_->filePath("slow.bin");
        HttpResponse slow;
        slow.body = Pattern(16 * 1024 * 1024);
        slow.chunkSize = 64 * 1024;
        slow.chunkDelayMs = 20;  // the whole body would take about five seconds
        server_.SetResponse("/slow", slow);

        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        small.rlim_cur = 256 * 1024;
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int mark = Sorvane::Test::LogLines().size();
        QElapsedTimer elapsed;
        elapsed.start();
        const int result =
            DirectDownloader().Download(server_.Url("/slow").toStdString(), file.toStdString(), {});
        const qint64 took = elapsed.elapsed();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(result, 1);
        QVERIFY2(took < 2500, qPrintable(QString::number(took)));
        QVERIFY(QDir(target_->path()).entryList(QDir::Files).isEmpty());
        QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
                 QStringList{"[ERROR] operator(): failed: unable write " + file + ": " +
                             QString::fromLocal8Bit(std::strerror(EFBIG))});
    }

    // The request asks for the body as sent; one that comes gzip-encoded anyway is written
    // as it came, not unpacked.
    void encodedBodyWrittenAsSent() {
        static const char kGzip[] =
            "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\xed\xc1\x01\x0d\x00\x00\x00\xc2\xa0"
            "\x6c\xef\x5f\xca\x1e\x0e\x28\x00\x00\x00\xe0\xdd\x00\x40\x34\xa6\xfe\x00\x10"
            "\x00\x00";  // 4096 times "A"
        HttpResponse gzip;
        gzip.body = QByteArray(kGzip, sizeof kGzip - 1);
        gzip.headers = {{"Content-Encoding", "gzip"}};
        server_.SetResponse("/gzip", gzip);
        server_.ClearRequests();
        const QString file = target_->filePath("gzip.bin");
        QCOMPARE(
            DirectDownloader().Download(server_.Url("/gzip").toStdString(), file.toStdString(), {}),
            0);
        QCOMPARE(ReadFile(file), gzip.body);
        const auto requests = server_.Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].headers.value("accept-encoding"), QByteArray("identity"));
    }

private:
    std::unique_ptr<QTemporaryDir> data_;
    QTemporaryDir root_;
    QTemporaryDir certDir_;
    std::unique_ptr<QTemporaryDir> target_;
    HttpServer server_;
};

QTEST_GUILESS_MAIN(TstDirectDownloader)
#include "tst_direct_downloader.moc"
