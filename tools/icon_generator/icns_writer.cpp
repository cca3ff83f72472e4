#include "icns_writer.h"

#include <QBuffer>

namespace Sorvane::Tools {

namespace {

struct IcnsType {
    const char* type;
    int pixels;
};

// PNG-carrying types; the "@2x" ones share pixel sizes with plain ones.
const IcnsType kTypes[] = {
    {"icp4", 16},  {"ic11", 32},  {"icp5", 32},  {"ic12", 64},  {"icp6", 64},
    {"ic07", 128}, {"ic13", 256}, {"ic08", 256}, {"ic14", 512}, {"ic09", 512},
};

void AppendBigEndian(QByteArray& out, quint32 value) {
    out.append(char(value >> 24));
    out.append(char(value >> 16));
    out.append(char(value >> 8));
    out.append(char(value));
}

quint32 BigEndianAt(const QByteArray& bytes, int at) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

}  // namespace

int IcnsWriter::PixelSize(const QByteArray& type) {
    for (const IcnsType& t : kTypes) {
        if (type == t.type) {
            return t.pixels;
        }
    }
    return 0;
}

bool IcnsWriter::Add(const QByteArray& type, const QImage& image) {
    const int pixels = PixelSize(type);
    if (pixels == 0 || image.size() != QSize(pixels, pixels)) {
        return false;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return false;
    }
    body_ += type;
    AppendBigEndian(body_, quint32(png.size() + 8));
    body_ += png;
    return true;
}

QByteArray IcnsWriter::Finish() const {
    QByteArray out("icns");
    AppendBigEndian(out, quint32(body_.size() + 8));
    return out + body_;
}

bool IcnsWriter::Read(const QByteArray& bytes, QList<QPair<QByteArray, QImage>>* elements) {
    elements->clear();
    if (bytes.size() < 8 || !bytes.startsWith("icns") ||
        BigEndianAt(bytes, 4) != quint32(bytes.size())) {
        return false;
    }
    int at = 8;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) {
            return false;
        }
        const QByteArray type = bytes.mid(at, 4);
        const quint32 length = BigEndianAt(bytes, at + 4);
        if (length < 8 || length > quint32(bytes.size() - at)) {
            return false;
        }
        const QByteArray data = bytes.mid(at + 8, int(length) - 8);
        QImage image;
        const int pixels = PixelSize(type);
        if (pixels == 0 || !data.startsWith("\x89PNG\r\n\x1a\n") ||
            !image.loadFromData(data, "PNG") || image.size() != QSize(pixels, pixels)) {
            return false;
        }
        elements->append({type, image});
        at += int(length);
    }
    return !elements->isEmpty();
}

}  // namespace Sorvane::Tools
