/*
 * Starts the server command as a child process and checks it from outside, through its output,
 * exit code, files and network replies. Each test builds its own temporary folder, so the tests
 * share no state. Those that fetch something first read the base URL from the child's output,
 * because the port is not known beforehand, and end the child before the folder is removed.
 */
#include <QtTest>

#include <QNetworkAccessManager>
#include <QNetworkReply>

// The demo's server command as a child process: it serves the folder, refuses paths that
// climb out of it, and records each upload as one JSON line.
class TstHttpServerTool : public QObject {
    Q_OBJECT
private slots:
    void servesAndRecords() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("root/sub");
        QFile served(dir.filePath("root/sub/cfg.json"));
        QVERIFY(served.open(QIODevice::WriteOnly));
        served.write("{\"a\": 1}");
        served.close();
        // Lies beside the root, not in it. It has to exist, so that the 404 below comes from the
        // refusal and not from a missing file.
        QFile secret(dir.filePath("secret.txt"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("outside");
        secret.close();

        QProcess server;
        server.start(SORVANE_HTTP_SERVER_BIN,
                     {"--root", dir.filePath("root"), "--record", dir.filePath("up.jsonl")});
        QVERIFY(server.waitForStarted());
        QVERIFY(server.waitForReadyRead(10000));
        // The first output line is the base URL. It ends with a slash, so the paths below are
        // appended without one.
        const QString base = QString::fromUtf8(server.readLine()).trimmed();
        QVERIFY2(base.startsWith("http://127.0.0.1:"), qPrintable(base));

        QNetworkAccessManager manager;
        // Waits for a reply and returns its status and body. A reply that is already finished is
        // not waited for, since its signal would not come again. deleteLater takes effect in the
        // event loop, so the reply can still be read here.
        auto fetch = [&](QNetworkReply* reply) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            if (!reply->isFinished()) {
                done.wait(10000);
            }
            reply->deleteLater();
            return qMakePair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                             reply->readAll());
        };
        const auto got = fetch(manager.get(QNetworkRequest(QUrl(base + "sub/cfg.json"))));
        QCOMPARE(got.first, 200);
        QCOMPARE(got.second, QByteArray("{\"a\": 1}"));
        // Decoded, the path is "/sub/../../secret.txt": one step up reaches the root and the
        // second leaves it.
        QCOMPARE(
            fetch(manager.get(QNetworkRequest(QUrl(base + "sub/%2E%2E/%2E%2E/secret.txt")))).first,
            404);

        QNetworkRequest put(QUrl(base + "signlog/"));
        put.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
        // Cyrillic text shows that the body passes through the request and the JSON record as
        // UTF-8.
        QCOMPARE(fetch(manager.put(put, QString("строка журнала").toUtf8())).first, 200);

        QFile record(dir.filePath("up.jsonl"));
        QVERIFY(record.open(QIODevice::ReadOnly));
        // Trimming removes the closing line feed, which would otherwise count as a second line.
        // One line also shows that the two GETs before were not recorded.
        const QList<QByteArray> lines = record.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        const QJsonObject line = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(line["method"].toString(), QString("PUT"));
        QCOMPARE(line["path"].toString(), QString("/signlog/"));
        QCOMPARE(line["body"].toString(), QString("строка журнала"));
        // Header names are recorded in lower case, whatever the client sent.
        QCOMPARE(line["headers"].toObject()["content-type"].toString(), QString("text/plain"));

        server.terminate();
        QVERIFY(server.waitForFinished(10000));
    }

    // --slow spreads each file below a --slow-under path over the given seconds, whatever its
    // size, and leaves the other paths at full speed.
    void slowFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("slow");
        // Two very different sizes under the slow path have to meet the same time limit; the third
        // row is as large as the second but lies elsewhere.
        QTest::newRow("small file below the path") << "packages/a.pkg" << 100 << true;
        QTest::newRow("large file below the path") << "packages/b.pkg" << 3000000 << true;
        QTest::newRow("elsewhere") << "api/config" << 3000000 << false;
    }
    void slowFiles() {
        QFETCH(QString, path);
        QFETCH(int, size);
        QFETCH(bool, slow);
        QTemporaryDir dir;
        // Creates the parent folder of the file, "packages" or "api".
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(path)).path()));
        QByteArray content(size, 'x');
        // Puts varying letters among the filler, so misplaced chunks can show up in the
        // comparison: index 0 gets 'a' and index 997 gets 'j', as 997 % 26 is 9.
        for (int i = 0; i < size; i += 997) {
            content[i] = char('a' + i % 26);
        }
        QFile file(dir.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        QProcess server;
        server.start(SORVANE_HTTP_SERVER_BIN,
                     {"--root", dir.path(), "--slow", "1.5", "--slow-under", "/packages/"});
        QVERIFY(server.waitForStarted());
        QVERIFY(server.waitForReadyRead(10000));
        const QString base = QString::fromUtf8(server.readLine()).trimmed();

        QNetworkAccessManager manager;
        QElapsedTimer clock;
        // Started before the request is made, so the time includes connecting.
        clock.start();
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(base + path)));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(reply->readAll(), content);
        delete reply;
        if (slow) {
            // The lower limit stays 200 ms under the requested 1.5 s, which leaves room for pauses
            // rounded down to whole milliseconds.
            QVERIFY2(elapsed >= 1300, qPrintable(QString::number(elapsed)));
        } else {
            // Well under 1.5 s, so a file slowed by mistake would fail here.
            QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
        }
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
    }

    // A value that is not a number has to end the command by itself with exit code 2; the test
    // does not terminate it.
    void badSlowValue() {
        QProcess server;
        server.start(SORVANE_HTTP_SERVER_BIN, {"--slow", "soon"});
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(server.exitCode(), 2);
    }

    // With --tls-dir the same folder is also served over HTTPS, with a certificate for
    // 127.0.0.1 left in that folder for clients to trust.
    void servesOverHttps() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("root");
        QFile served(dir.filePath("root/root-ca.der"));
        QVERIFY(served.open(QIODevice::WriteOnly));
        served.write("DER");
        served.close();

        // The "tls" folder is not created by the test, so the command has to make it.
        QProcess server;
        server.start(SORVANE_HTTP_SERVER_BIN,
                     {"--root", dir.filePath("root"), "--tls-dir", dir.filePath("tls"),
                      "--tls-port-file", dir.filePath("tls-port")});
        QVERIFY(server.waitForStarted());
        // Waits for both URL lines, the plain one and then the HTTPS one. The long limit allows
        // for creating the certificate, and peek leaves the lines in place for readLine.
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(server.peek(4096)).count('\n') >= 2, 30000);
        server.readLine();
        const QString base = QString::fromUtf8(server.readLine()).trimmed();
        QVERIFY2(base.startsWith("https://127.0.0.1:"), qPrintable(base));
        QFile portFile(dir.filePath("tls-port"));
        QVERIFY(portFile.open(QIODevice::ReadOnly));
        // The port file holds just the number, so a script can use it without parsing the output.
        QCOMPARE(base,
                 "https://127.0.0.1:" + QString::fromUtf8(portFile.readAll()).trimmed() + "/");

        QNetworkRequest request(QUrl(base + "root-ca.der"));
        QSslConfiguration ssl = request.sslConfiguration();
        ssl.setCaCertificates(QSslCertificate::fromPath(dir.filePath("tls/test-cert.pem")));
        request.setSslConfiguration(ssl);
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(request);
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(reply->isFinished() || done.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("DER"));
        delete reply;

        server.terminate();
        QVERIFY(server.waitForFinished(10000));
    }
};

// Runs with a QCoreApplication, so the tests have an event loop but need no display.
QTEST_GUILESS_MAIN(TstHttpServerTool)
#include "tst_http_server_tool.moc"
