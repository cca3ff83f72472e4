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

}  // namespace Sorvane::Tools
