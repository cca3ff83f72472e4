#include "gif_writer.h"

#include <QHash>

namespace Sorvane::Tools {

namespace {

void PutWord(QByteArray& out, int value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Packs variable-width codes little-endian into 255-byte data sub-blocks.
class BitPacker {
public:
    explicit BitPacker(QByteArray& out) : out_(out) {}

    void Put(int code, int width) {
        acc_ |= quint32(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            PushByte(char(acc_ & 0xFF));
            acc_ >>= 8;
            bits_ -= 8;
        }
    }

    void Flush() {
        if (bits_ > 0) {
            PushByte(char(acc_ & 0xFF));
        }
        acc_ = 0;
        bits_ = 0;
        if (!block_.isEmpty()) {
            out_.append(char(block_.size()));
            out_.append(block_);
            block_.clear();
        }
        out_.append(char(0));  // block terminator
    }

private:
    void PushByte(char byte) {
        block_.append(byte);
        if (block_.size() == 255) {
            out_.append(char(255));
            out_.append(block_);
            block_.clear();
        }
    }

    QByteArray& out_;
    QByteArray block_;
    quint32 acc_ = 0;
    int bits_ = 0;
};

}  // namespace

GifWriter::GifWriter(int width, int height, QVector<QRgb> palette)
    : width_(width), height_(height), palette_(std::move(palette)) {
    palette_.resize(256);
    out_.append("GIF89a");
    PutWord(out_, width_);
    PutWord(out_, height_);
    out_.append(char(0xF7));  // global table, 8 bits per colour, 256 entries
    out_.append(char(0));     // background colour index
    out_.append(char(0));     // square pixels
    for (QRgb c : palette_) {
        out_.append(char(qRed(c)));
        out_.append(char(qGreen(c)));
        out_.append(char(qBlue(c)));
    }
    // Loop forever.
    out_.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    PutWord(out_, 0);
    out_.append(char(0));
}

void GifWriter::AddFrame(const QByteArray& indices, int delayMs) {
    // Graphic control: restore to background after the frame, index 0 transparent.
    out_.append("\x21\xF9\x04", 3);
    out_.append(char((2 << 2) | 1));
    PutWord(out_, delayMs / 10);
    out_.append(char(0));
    out_.append(char(0));
    // Image descriptor covering the whole canvas, no local table.
    out_.append(char(0x2C));
    PutWord(out_, 0);
    PutWord(out_, 0);
    PutWord(out_, width_);
    PutWord(out_, height_);
    out_.append(char(0));
    Lzw(indices);
}

void GifWriter::Lzw(const QByteArray& indices) {
    constexpr int kMinCodeSize = 8;
    constexpr int kClear = 1 << kMinCodeSize;
    constexpr int kEnd = kClear + 1;
    constexpr int kMaxCode = 4095;
    out_.append(char(kMinCodeSize));

    BitPacker packer(out_);
    QHash<quint32, int> table;  // (prefix code << 8 | byte) -> code
    int next = kEnd + 1;
    int width = kMinCodeSize + 1;
    packer.Put(kClear, width);

    int prefix = -1;
    for (char ch : indices) {
        const int byte = quint8(ch);
        if (prefix < 0) {
            prefix = byte;
            continue;
        }
        const quint32 key = (quint32(prefix) << 8) | quint32(byte);
        auto it = table.constFind(key);
        if (it != table.constEnd()) {
            prefix = it.value();
            continue;
        }
        packer.Put(prefix, width);
        const int code = next++;
        table.insert(key, code);
        // The decoder adds its entries one code behind; both widen at the same emission.
        if (code == (1 << width) && width < 12) {
            ++width;
        }
        if (code == kMaxCode) {
            packer.Put(kClear, width);
            table.clear();
            next = kEnd + 1;
            width = kMinCodeSize + 1;
        }
        prefix = byte;
    }
    if (prefix >= 0) {
        packer.Put(prefix, width);
    }
    packer.Put(kEnd, width);
    packer.Flush();
}

QByteArray GifWriter::Finish() {
    out_.append(char(0x3B));
    return out_;
}

}  // namespace Sorvane::Tools
