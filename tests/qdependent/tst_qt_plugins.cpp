// The Qt plugins the program loads: after the application object is made and a request has
// gone through a network access manager, no network-status plugin is in the process.
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include "qdependent/application.h"
#include "tests/support/http_server.h"

namespace {

// The shared libraries mapped into this process below Qt's plugin folders.
QStringList LoadedPlugins() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList plugins;
    if (!maps.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("/proc/self/maps unreadable")};
    }
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        const QString path = slash < 0 ? QString() : QString::fromLocal8Bit(line.mid(slash));
        if (path.contains(QLatin1String("/plugins/")) && !plugins.contains(path)) {
            plugins << path;
        }
    }
    return plugins;
}

}  // namespace

class TstQtPlugins : public QObject {
    Q_OBJECT
private slots:
    void requestsWorkWithoutNetworkStatusPlugins() {
        Sorvane::Test::HttpServer server;
        QVERIFY(server.Start());
        server.SetStatus(QStringLiteral("/ping"), 200, "pong");
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(QNetworkRequest(server.Url(QStringLiteral("/ping"))));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("pong"));
        reply->deleteLater();

        const QStringList plugins = LoadedPlugins();
        QVERIFY2(plugins.filter(QStringLiteral("/bearer/")).isEmpty(),
                 qPrintable(plugins.join(QLatin1Char('\n'))));
        // The platform's own plugin is still found where Qt looks for it.
        QVERIFY2(!plugins.filter(QStringLiteral("/platforms/")).isEmpty(),
                 qPrintable(plugins.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char** argv) {
    Sorvane::QDependent::Application app(argc, argv);
    TstQtPlugins test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qt_plugins.moc"
