#include "tests/support/image_compare.h"

#include <QtGlobal>
#include <cstdlib>

namespace Sorvane::Test {

namespace {

quint32 BigEndianAt(const QByteArray& bytes, int at) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

int ChannelDifference(QRgb a, QRgb b) {
    return qMax(qMax(std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b))),
                qMax(std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))));
}

}  // namespace

QString ImageDifference::Describe() const {
    if (!comparable) {
        return QStringLiteral("not comparable: missing, or of another size");
    }
    if (pixels == 0) {
        return QStringLiteral("matches (up to %1 levels apart)").arg(worst);
    }
    return QStringLiteral("%1 pixels differ by up to %2 levels in %3x%4 at (%5, %6)")
        .arg(pixels)
        .arg(worst)
        .arg(area.width())
        .arg(area.height())
        .arg(area.x())
        .arg(area.y());
}

ImageDifference CompareImages(const QImage& drawn, const QImage& expected, int tolerance) {
    ImageDifference result;
    if (drawn.isNull() || expected.isNull() || drawn.size() != expected.size()) {
        result.comparable = false;
        return result;
    }
    const QImage a = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int difference = ChannelDifference(pa[x], pb[x]);
            result.worst = qMax(result.worst, difference);
            if (difference > tolerance) {
                ++result.pixels;
                result.area |= QRect(x, y, 1, 1);
            }
        }
    }
    return result;
}

bool ReadIcns(const QByteArray& bytes, QList<QPair<QByteArray, QImage>>* pictures) {
    pictures->clear();
    if (bytes.size() < 8 || !bytes.startsWith("icns") ||
        BigEndianAt(bytes, 4) != quint32(bytes.size())) {
        return false;
    }
    for (int at = 8; at < bytes.size();) {
        if (bytes.size() - at < 8) {
            return false;
        }
        const quint32 length = BigEndianAt(bytes, at + 4);
        if (length < 8 || length > quint32(bytes.size() - at)) {
            return false;
        }
        QImage picture;
        if (!picture.loadFromData(bytes.mid(at + 8, int(length) - 8), "PNG")) {
            return false;
        }
        pictures->append({bytes.mid(at, 4), picture});
        at += int(length);
    }
    return !pictures->isEmpty();
}

bool IcnsMatch(const QByteArray& drawn, const QByteArray& expected, QString* why, int tolerance) {
    auto fail = [why](const QString& reason) {
        if (why != nullptr) {
            *why = reason;
        }
        return false;
    };
    QList<QPair<QByteArray, QImage>> a;
    QList<QPair<QByteArray, QImage>> b;
    if (!ReadIcns(drawn, &a)) {
        return fail(QStringLiteral("the drawing is not a readable icon container"));
    }
    if (!ReadIcns(expected, &b)) {
        return fail(QStringLiteral("not a readable icon container"));
    }
    if (a.size() != b.size()) {
        return fail(QStringLiteral("%1 pictures instead of %2").arg(a.size()).arg(b.size()));
    }
    for (int i = 0; i < a.size(); ++i) {
        const QString type = QString::fromLatin1(b[i].first);
        if (a[i].first != b[i].first) {
            return fail(QStringLiteral("picture %1 is %2, not %3")
                            .arg(i)
                            .arg(QString::fromLatin1(a[i].first), type));
        }
        const ImageDifference difference = CompareImages(a[i].second, b[i].second, tolerance);
        if (!difference.Matches()) {
            return fail(type + QStringLiteral(": ") + difference.Describe());
        }
    }
    return true;
}

}  // namespace Sorvane::Test
