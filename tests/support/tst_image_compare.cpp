#include <QBuffer>
#include <QPainter>
#include <QtTest>

#include "tests/support/image_compare.h"

using Sorvane::Test::CompareImages;
using Sorvane::Test::IcnsMatch;
using Sorvane::Test::ImageDifference;

namespace {

// A small drawing of the kind the icons are: an antialiased disc and a bar on transparency.
QImage Drawing() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#0A7CFF"));
    p.drawEllipse(QPointF(16, 16), 12, 12);
    p.setBrush(QColor("#E64343"));
    p.drawRect(QRectF(8, 14, 16, 4));
    return image;
}

// Adds `levels` to the red and alpha channels of every pixel of `area` (clamped).
QImage Shifted(QImage image, const QRect& area, int levels) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            image.setPixel(x, y,
                           qRgba(qBound(0, qRed(p) + levels, 255), qGreen(p), qBlue(p),
                                 qBound(0, qAlpha(p) + levels, 255)));
        }
    }
    return image;
}

QByteArray Png(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", quality);
    return bytes;
}

QByteArray BigEndian(quint32 value) {
    QByteArray out;
    for (int shift : {24, 16, 8, 0}) {
        out.append(char(value >> shift));
    }
    return out;
}

// An icon container in the generator's form; `quality` changes the PNG bytes, not pixels.
QByteArray Icns(const QList<QPair<QByteArray, QImage>>& pictures, int quality = -1) {
    QByteArray body;
    for (const auto& picture : pictures) {
        const QByteArray png = Png(picture.second, quality);
        body += picture.first + BigEndian(quint32(png.size() + 8)) + png;
    }
    return "icns" + BigEndian(quint32(body.size() + 8)) + body;
}

}  // namespace

class TestImageCompare : public QObject {
    Q_OBJECT

private slots:
    // Rounding passes; a real change, however small its region, is reported where it is.
    void comparesChannelsWithinTheRounding_data() {
        QTest::addColumn<QImage>("drawn");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QRect>("area");
        const QImage base = Drawing();
        const QRect centre(14, 14, 4, 4);
        QTest::newRow("the same") << base << true << QRect();
        QTest::newRow("1 level over the whole picture")
            << Shifted(base, base.rect(), 1) << true << QRect();
        QTest::newRow("2 levels in a few pixels") << Shifted(base, centre, 2) << true << QRect();
        QTest::newRow("3 levels in 4x4 pixels") << Shifted(base, centre, 3) << false << centre;
        QTest::newRow("one pixel far off")
            << Shifted(base, QRect(20, 9, 1, 1), -60) << false << QRect(20, 9, 1, 1);
        QImage recoloured = base;
        QPainter(&recoloured).fillRect(QRect(8, 14, 16, 4), QColor("#2B9E4E"));
        QTest::newRow("bar in another colour") << recoloured << false << QRect(8, 14, 16, 4);
        QImage moved(base.size(), base.format());
        moved.fill(Qt::transparent);
        QPainter(&moved).drawImage(1, 0, base);
        QTest::newRow("moved by one pixel") << moved << false << QRect();
    }
    void comparesChannelsWithinTheRounding() {
        QFETCH(QImage, drawn);
        QFETCH(bool, matches);
        QFETCH(QRect, area);
        const ImageDifference difference = CompareImages(drawn, Drawing());
        QVERIFY(difference.comparable);
        QVERIFY2(difference.Matches() == matches, qPrintable(difference.Describe()));
        if (!area.isNull()) {
            QCOMPARE(difference.area, area);
            QCOMPARE(difference.pixels, area.width() * area.height());
        }
    }

    // Premultiplied, as painted: a nearly clear pixel's colour hardly shows, so it may round
    // far in its own terms; the same colour change on an opaque pixel is reported.
    void faintPixelsCountAsTheyShow() {
        QImage faint(4, 4, QImage::Format_ARGB32);
        faint.fill(qRgba(10, 124, 255, 2));
        QImage other = faint;
        other.setPixel(1, 1, qRgba(120, 124, 255, 2));
        QVERIFY(CompareImages(other, faint).Matches());
        faint.fill(qRgba(10, 124, 255, 255));
        other.fill(qRgba(10, 124, 255, 255));
        other.setPixel(1, 1, qRgba(120, 124, 255, 255));
        QVERIFY(!CompareImages(other, faint).Matches());
    }

    void otherSizesAndMissingPicturesNeverMatch() {
        const QImage base = Drawing();
        QVERIFY(!CompareImages(base.copy(0, 0, 31, 32), base).comparable);
        QVERIFY(!CompareImages(QImage(), base).comparable);
        QVERIFY(!CompareImages(base, QImage()).Matches());
        // The same pixels in another format are the same picture.
        QVERIFY(CompareImages(base.convertToFormat(QImage::Format_ARGB32), base).Matches());
    }

    // Icon containers compare by their decoded pictures, not by their bytes.
    void iconContainersCompareByPictures() {
        const QImage small = Drawing().scaled(16, 16);
        const QImage large = Drawing();
        const QByteArray committed = Icns({{"icp4", small}, {"ic11", large}});
        QString why;
        QVERIFY2(IcnsMatch(Icns({{"icp4", small}, {"ic11", large}}, 0), committed, &why),
                 qPrintable(why));
        QVERIFY(Icns({{"icp4", small}, {"ic11", large}}, 0) != committed);
        QVERIFY(IcnsMatch(Icns({{"icp4", small}, {"ic11", Shifted(large, large.rect(), 1)}}),
                          committed));

        QVERIFY(!IcnsMatch(Icns({{"icp4", small}, {"ic11", Shifted(large, {3, 4, 2, 2}, 9)}}),
                           committed, &why));
        QVERIFY2(why.startsWith("ic11: 4 pixels differ by up to 9 levels"), qPrintable(why));
        QVERIFY(!IcnsMatch(Icns({{"icp4", small}}), committed, &why));
        QCOMPARE(why, QString("1 pictures instead of 2"));
        QVERIFY(!IcnsMatch(Icns({{"icp4", small}, {"ic12", large}}), committed, &why));
        QCOMPARE(why, QString("picture 1 is ic12, not ic11"));
    }

    void malformedContainersAreNotRead_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = Icns({{"icp4", Drawing().scaled(16, 16)}});
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no pictures") << Icns({});
        QTest::newRow("another magic") << QByteArray("icnz") + good.mid(4);
        QTest::newRow("truncated") << good.left(good.size() - 10);
        QByteArray wrongLength = good;
        wrongLength[15] = char(wrongLength[15] + 1);
        QTest::newRow("element longer than the file") << wrongLength;
        QByteArray notPng = good;
        notPng[9 + 8] = 'X';
        QTest::newRow("element is no PNG") << notPng;
    }
    void malformedContainersAreNotRead() {
        QFETCH(QByteArray, bytes);
        QList<QPair<QByteArray, QImage>> pictures;
        QVERIFY(!Sorvane::Test::ReadIcns(bytes, &pictures));
        QString why;
        QVERIFY(!IcnsMatch(Icns({{"icp4", Drawing().scaled(16, 16)}}), bytes, &why));
        QCOMPARE(why, QString("not a readable icon container"));
    }
};

QTEST_MAIN(TestImageCompare)
#include "tst_image_compare.moc"
