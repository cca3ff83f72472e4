// The Qt plugins the program loads: after the application object is made, icons and the loader
// animation are read and a request has gone through a network access manager, the only
// plugins in the process are the platform's and the GIF reader.
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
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
    // PNG images are read by the compiled-in reader with every option the readers ask for.
    void pngImagesReadWithoutOtherPlugins() {
        const QString about = QStringLiteral(":/branch/icons/about.png");
        const QImage image(about);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(18, 18));
        QCOMPARE(QImageReader(about).size(), QSize(18, 18));
        QCOMPARE(QImageReader(about).format(), QByteArray("png"));
        QImageReader scaled(about);
        scaled.setScaledSize(QSize(9, 9));
        QCOMPARE(scaled.read().size(), QSize(9, 9));
        QImageReader clipped(about);
        clipped.setClipRect(QRect(2, 3, 5, 4));
        const QImage part = clipped.read();
        QCOMPARE(part.size(), QSize(5, 4));
        QCOMPARE(part.pixel(1, 1), image.pixel(3, 4));
        const QPixmap icon = QIcon(QStringLiteral(":/branch/icons/chrome.png")).pixmap(24, 24);
        QVERIFY(!icon.isNull());

        QMovie loader(QStringLiteral(":/branch/gifs/loader.gif"));
        QVERIFY(loader.isValid());
        QVERIFY(loader.jumpToFrame(0));
        QVERIFY(!loader.currentImage().isNull());

        const QStringList formats = LoadedPlugins().filter(QStringLiteral("/imageformats/"));
        QCOMPARE(formats.size(), 1);
        QVERIFY2(formats[0].endsWith(QLatin1String("/libqgif.so")), qPrintable(formats[0]));

        // Not a PNG: the compiled-in reader declines, and Qt asks its plugins as before.
        QVERIFY(QImage(QStringLiteral(":/branch/fonts/ubuntu/LICENCE.txt")).isNull());
    }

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
