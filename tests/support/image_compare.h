#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>

namespace Sorvane::Test {

// Levels out of 255 by which a channel of a drawing may differ from a committed picture of it:
// raster engines round differently on other CPUs (by one level, seen on AVX-512 machines).
constexpr int kRoundingLevels = 2;

// How a drawing differs from the picture it should match, channel by channel, premultiplied:
// what is seen when it is painted, so a faint pixel's colour counts as little as it shows.
struct ImageDifference {
    bool comparable = true;  // both pictures exist and have one size
    int pixels = 0;          // pixels with a channel beyond the tolerance
    int worst = 0;           // the largest channel difference of any pixel
    QRect area;              // where the pixels beyond the tolerance lie

    bool Matches() const { return comparable && pixels == 0; }
    // "3 pixels differ by up to 40 levels in QRect(...)", for a failure message.
    QString Describe() const;
};

ImageDifference CompareImages(const QImage& drawn, const QImage& expected,
                              int tolerance = kRoundingLevels);

// The pictures of an icon container in the icon generator's form: "icns", the file's length,
// then per picture a four-letter type, the element's length (header included) and a PNG;
// lengths big-endian 32-bit. False when the bytes are not such a container.
bool ReadIcns(const QByteArray& bytes, QList<QPair<QByteArray, QImage>>* pictures);

// Two icon containers hold the same types in one order, each picture matching. On a
// mismatch `why` (when given) says which and how.
bool IcnsMatch(const QByteArray& drawn, const QByteArray& expected, QString* why = nullptr,
               int tolerance = kRoundingLevels);

}  // namespace Sorvane::Test
