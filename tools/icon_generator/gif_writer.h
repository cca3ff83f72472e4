#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QVector>

namespace Sorvane::Tools {

// Minimal GIF89a encoder for looping animations with one global palette.
// Palette index 0 is the transparent colour; every frame uses the whole image size.
class GifWriter {
public:
    GifWriter(int width, int height, QVector<QRgb> palette);

    // `indices` holds width * height palette indices, row by row.
    void AddFrame(const QByteArray& indices, int delayMs);
    QByteArray Finish();

private:
    void Lzw(const QByteArray& indices);

    int width_;
    int height_;
    QVector<QRgb> palette_;
    QByteArray out_;
};

}  // namespace Sorvane::Tools
