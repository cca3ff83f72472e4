#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/http_server.h"

using Sorvane::Test::HttpResponse;
using Sorvane::Test::HttpServer;

// The server's fixed-rate mode: a body sent at a steady rate is never ahead of it, whatever
// the machine's load (which can only make it later), and arrives whole.
class TestHttpServerRate : public QObject {
    Q_OBJECT

private slots:
    void bodyNeverRunsAheadOfTheRate_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<int>("chunk");
        QTest::newRow("2 MiB at 4 MiB/s") << qint64(2 << 20) << qint64(4 << 20) << 256 * 1024;
        QTest::newRow("300 KiB at 1 MiB/s, small chunks")
            << qint64(300 << 10) << qint64(1 << 20) << 4096;
    }
    void bodyNeverRunsAheadOfTheRate() {
        QFETCH(qint64, size);
        QFETCH(qint64, rate);
        QFETCH(int, chunk);
        QTemporaryDir dir;
        QByteArray body(int(size), '\0');
        for (int i = 0; i < body.size(); ++i) {
            body[i] = char(i * 7 + i / 251);
        }
        HttpServer server;
        QVERIFY(server.Start(dir.path()));
        HttpResponse paced;
        paced.body = body;
        paced.bytesPerSecond = rate;
        paced.chunkSize = chunk;
        server.SetResponse("/paced", paced);

        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", server.Port());
        QVERIFY(socket.waitForConnected(10000));
        // The clock starts before the server can start sending, so a late reader only sees
        // the body as later, never as ahead.
        QElapsedTimer clock;
        clock.start();
        socket.write("GET /paced HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray received;
        qint64 headEnd = -1;
        qint64 ahead = 0;  // the most the body was ever ahead of the rate, in bytes
        while (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0) {
            if (!socket.waitForReadyRead(30000) && socket.bytesAvailable() == 0) {
                break;
            }
            received += socket.readAll();
            if (headEnd < 0) {
                headEnd = received.indexOf("\r\n\r\n");
                if (headEnd >= 0) {
                    headEnd += 4;
                }
            }
            if (headEnd >= 0) {
                const qint64 allowed = clock.nsecsElapsed() / 1000 * rate / 1000000;
                ahead = qMax(ahead, received.size() - headEnd - allowed);
            }
        }
        const qint64 elapsedMs = clock.elapsed();
        QVERIFY(headEnd > 0);
        QCOMPARE(received.mid(int(headEnd)), body);
        QVERIFY2(ahead <= rate / 100, qPrintable(QString::number(ahead)));
        QVERIFY2(elapsedMs >= size * 1000 / rate - 20, qPrintable(QString::number(elapsedMs)));
    }
};

QTEST_MAIN(TestHttpServerRate)
#include "tst_http_server_rate.moc"
