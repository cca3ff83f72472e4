/*
 * Runs one real download against a local server that takes the request and never replies, then
 * checks the result code, the elapsed time, the missing target file and the log.
 */
#include <QtTest>

#include "qdependent/direct_downloader.h"
#include "tests/support/http_server.h"
#include "tests/support/test_log.h"

using Sorvane::QDependent::DirectDownloader;
using Sorvane::Test::HttpServer;

// The one test that waits the real time-out: a server that accepts and never answers.
class TstDirectDownloaderTimeout : public QObject {
    Q_OBJECT
private slots:
    void stallEndsAfterSixtySeconds() {
        auto data = Sorvane::Test::UseTempDataDir();
        QVERIFY(data);
        HttpServer server;
        QVERIFY(server.Start());
        server.SetStall("/stall");
        QTemporaryDir target;
        const QString file = target.filePath("x.bin");
        // Later comparisons read the log from this point, so lines written during set-up do not
        // count.
        const int mark = Sorvane::Test::LogLines().size();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(
            DirectDownloader().Download(server.Url("/stall").toStdString(), file.toStdString(), {}),
            1);
        const qint64 elapsed = clock.elapsed();
        // The lower bound leaves 100 ms for timer rounding, the upper one allows five seconds of
        // delay on a slow machine.
        QVERIFY2(elapsed >= 59900 && elapsed < 65000, qPrintable(QString::number(elapsed)));
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
                 QStringList{"[ERROR] operator(): failed: download timeout"});
    }
};

QTEST_GUILESS_MAIN(TstDirectDownloaderTimeout)
#include "tst_direct_downloader_timeout.moc"
