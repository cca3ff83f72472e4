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
        QFile secret(dir.filePath("secret.txt"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("outside");
        secret.close();

        QProcess server;
        server.start(SORVANE_HTTP_SERVER_BIN,
                     {"--root", dir.filePath("root"), "--record", dir.filePath("up.jsonl")});
        QVERIFY(server.waitForStarted());
        QVERIFY(server.waitForReadyRead(10000));
        const QString base = QString::fromUtf8(server.readLine()).trimmed();
        QVERIFY2(base.startsWith("http://127.0.0.1:"), qPrintable(base));

        QNetworkAccessManager manager;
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
        QCOMPARE(
            fetch(manager.get(QNetworkRequest(QUrl(base + "sub/%2E%2E/%2E%2E/secret.txt")))).first,
            404);

        QNetworkRequest put(QUrl(base + "signlog/"));
        put.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
        QCOMPARE(fetch(manager.put(put, QString("строка журнала").toUtf8())).first, 200);

        QFile record(dir.filePath("up.jsonl"));
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = record.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        const QJsonObject line = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(line["method"].toString(), QString("PUT"));
        QCOMPARE(line["path"].toString(), QString("/signlog/"));
        QCOMPARE(line["body"].toString(), QString("строка журнала"));
        QCOMPARE(line["headers"].toObject()["content-type"].toString(), QString("text/plain"));

        server.terminate();
        QVERIFY(server.waitForFinished(10000));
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

        QProcess server;
        server.start(SORVANE_HTTP_SERVER_BIN,
                     {"--root", dir.filePath("root"), "--tls-dir", dir.filePath("tls"),
                      "--tls-port-file", dir.filePath("tls-port")});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(server.peek(4096)).count('\n') >= 2, 30000);
        server.readLine();
        const QString base = QString::fromUtf8(server.readLine()).trimmed();
        QVERIFY2(base.startsWith("https://127.0.0.1:"), qPrintable(base));
        QFile portFile(dir.filePath("tls-port"));
        QVERIFY(portFile.open(QIODevice::ReadOnly));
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

QTEST_GUILESS_MAIN(TstHttpServerTool)
#include "tst_http_server_tool.moc"
