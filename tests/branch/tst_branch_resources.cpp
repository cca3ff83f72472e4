#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMovie>
#include <QtTest>

#include "branch_test_support.h"
#include "tests/support/image_compare.h"

using namespace Sorvane::Branch::Testing;

class TestBranchResources : public QObject {
    Q_OBJECT

private slots:
    // Every picture the GUI names, drawn at the size it is shown at: the 1x file is exactly
    // that size (so it is shown unscaled) and a 2x file exists for high-density screens.
    void iconsExistAtTheirDisplaySize_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        const QSize row(24, 24);
        for (const char* name : {"waiting", "failed", "success", "yandex", "chrome", "firefox",
                                 "opera", "microsoft-edge", "atom-browser", "button-arrow"}) {
            QTest::newRow(name) << QString(":/branch/icons/%1.png").arg(name) << row;
        }
        for (const char* name : {"default-step", "focus-step", "success-step"}) {
            QTest::newRow(name) << QString(":/branch/icons/%1.png").arg(name) << QSize(20, 20);
        }
        for (const char* name : {"default-line", "focus-line"}) {
            QTest::newRow(name) << QString(":/branch/icons/%1.png").arg(name) << QSize(131, 60);
        }
        for (const char* name : {"smartcard-rutoken", "smartcard-jacarta"}) {
            QTest::newRow(name) << QString(":/branch/icons/%1.png").arg(name) << QSize(35, 18);
        }
        QTest::newRow("expand-down") << ":/branch/icons/expand-down.png" << QSize(13, 13);
        QTest::newRow("expand-up") << ":/branch/icons/expand-up.png" << QSize(13, 13);
        QTest::newRow("about") << ":/branch/icons/about.png" << QSize(18, 18);
    }
    void iconsExistAtTheirDisplaySize() {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), size);
        QString twice = path;
        twice.replace(".png", "@2x.png");
        QCOMPARE(QImage(twice).size(), size * 2);
        // Not blank: something is drawn.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y) {
            for (int x = 0; x < image.width() && !drawn; ++x) {
                drawn = qAlpha(image.pixel(x, y)) > 0;
            }
        }
        QVERIFY(drawn);
        // The GUI's way of drawing it (QIcon at the display size) gives the file unscaled.
        const Sorvane::Test::ImageDifference difference =
            Sorvane::Test::CompareImages(IconImage(path, size), image);
        QVERIFY2(difference.Matches(), qPrintable(difference.Describe()));
    }

    void loaderIsALoopingAnimationInTheGuiBlue() {
        QMovie movie(":/branch/gifs/loader.gif");
        QVERIFY(movie.isValid());
        QVERIFY(movie.frameCount() >= 8);
        QCOMPARE(movie.loopCount(), -1);
        QVERIFY(movie.jumpToFrame(0));
        const QImage first = movie.currentImage();
        QCOMPARE(first.size(), QSize(24, 24));
        for (int i = 0; i < movie.frameCount() / 2; ++i) {
            QVERIFY(movie.jumpToNextFrame());
        }
        const QImage middle = movie.currentImage();
        QVERIFY(first != middle);
        // Opaque pixels lie between white and #0A7CFF, so the loader shows the GUI's blue.
        bool fullBlue = false;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const QRgb px = middle.pixel(x, y);
                if (qAlpha(px) == 0) {
                    continue;
                }
                QCOMPARE(qBlue(px), 255);
                QVERIFY(qRed(px) <= qGreen(px));
                fullBlue = fullBlue || (qRed(px) == 0x0A && qGreen(px) == 0x7C);
            }
        }
        QVERIFY(fullBlue);
    }

    void theEightUbuntuFontsLoad() {
        const QList<int> ids = LoadUbuntuFonts();
        QStringList families;
        for (int i = 0; i < ids.size(); ++i) {
            QVERIFY2(ids[i] >= 0, qPrintable(UbuntuFontPaths()[i]));
            families += QFontDatabase::applicationFontFamilies(ids[i]);
        }
        QVERIFY(families.contains("Ubuntu"));
        // The weights the style sheets ask for (400, 500, bold) resolve to Ubuntu itself.
        for (QFont::Weight weight : {QFont::Light, QFont::Normal, QFont::Medium, QFont::Bold}) {
            QFont font("Ubuntu");
            font.setWeight(weight);
            font.setItalic(weight == QFont::Medium);
            const QFontInfo info(font);
            QCOMPARE(info.family(), QString("Ubuntu"));
            QCOMPARE(info.weight(), int(weight));
        }
        QVERIFY(QFile::exists(":/branch/fonts/ubuntu/LICENCE.txt"));
    }
};

QTEST_MAIN(TestBranchResources)
#include "tst_branch_resources.moc"
