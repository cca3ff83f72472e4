#pragma once

#include <QByteArray>
#include <QImage>

namespace Sorvane::Tools {

// The macOS icon container (.icns): the magic "icns" and the file's length, then one
// element per picture, each a four-letter type, its length (header included) and a PNG.
// Lengths are big-endian 32-bit. The type says the picture's pixel size.
class IcnsWriter {
public:
    // The element types this writer knows, with their pixel sizes.
    static int PixelSize(const QByteArray& type);

    // False when `type` is unknown or `image` is not of its pixel size.
    bool Add(const QByteArray& type, const QImage& image);
    QByteArray Finish() const;

private:
    QByteArray body_;
};

}  // namespace Sorvane::Tools
