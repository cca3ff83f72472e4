#include "tests/support/hostile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <chrono>

namespace Sorvane::Test {

namespace {

// Deflate packs bits from the lowest bit of each byte up; Huffman codes go highest bit first.
class BitWriter {
public:
    explicit BitWriter(QByteArray& out) : out_(out) {}
    void Bits(unsigned value, int count) {  // value's low bits, lowest first
        for (int i = 0; i < count; ++i) {
            Bit((value >> i) & 1u);
        }
    }
    void Code(unsigned code, int count) {  // highest bit first
        for (int i = count - 1; i >= 0; --i) {
            Bit((code >> i) & 1u);
        }
    }
    void Flush() {
        if (used_ > 0) {
            out_.append(static_cast<char>(byte_));
            byte_ = 0;
            used_ = 0;
        }
    }

private:
    void Bit(unsigned bit) {
        byte_ |= bit << used_;
        if (++used_ == 8) {
            Flush();
        }
    }
    QByteArray& out_;
    unsigned byte_ = 0;
    int used_ = 0;
};

}  // namespace

QByteArray GzipBomb(int size) {
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out.reserve(size + 32);
    BitWriter bits(out);
    bits.Bits(1, 1);     // the last block
    bits.Bits(1, 2);     // fixed Huffman codes
    bits.Code(0x30, 8);  // literal 0
    qint64 matches = 0;
    while (out.size() < size) {
        bits.Code(0xc5, 8);  // length 258
        bits.Code(0, 5);     // distance 1
        ++matches;
    }
    bits.Code(0, 7);  // end of block
    bits.Flush();
    const quint32 length = static_cast<quint32>(1 + matches * 258);
    out.append(4, '\0');  // CRC-32: not computed
    for (int i = 0; i < 4; ++i) {
        out.append(static_cast<char>((length >> (8 * i)) & 0xff));
    }
    return out;
}

qint64 PeakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

void ResetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) {
        refs.write("5");
    }
}

namespace {

// The download files under way in `folder`: named "*.part" files, and the unnamed ones that
// Linux gives a temporary file, which a process of the same user reaches through /proc.
QStringList PartFiles(const QString& folder) {
    QStringList paths;
    for (const QFileInfo& part :
         QDir(folder).entryInfoList({QStringLiteral("*.part")}, QDir::Files)) {
        paths << part.filePath();
    }
    const QString fds = QStringLiteral("/proc/%1/fd").arg(QCoreApplication::applicationPid());
    for (const QFileInfo& fd :
         QDir(fds).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096];
        const ssize_t size =
            readlink(QFile::encodeName(fd.filePath()).constData(), link, sizeof link - 1);
        const QString named = size > 0 ? QFile::decodeName(QByteArray(link, int(size))) : QString();
        if (named.startsWith(folder + QLatin1Char('/')) &&
            named.endsWith(QLatin1String(" (deleted)"))) {
            paths << fd.filePath();
        }
    }
    return paths;
}

}  // namespace

PartFileWriter::PartFileWriter(const QString& folder, qint64 after, qint64 offset,
                               const QByteArray& bytes)
    : thread_([this, folder, after, offset, bytes] {
          while (!stop_.load()) {
              for (const QString& path : PartFiles(folder)) {
                  QFile file(path);
                  if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) &&
                      file.size() >= after && file.seek(offset) &&
                      file.write(bytes) == bytes.size()) {
                      wrote_.store(true);
                      return;
                  }
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
      }) {}

PartFileWriter::~PartFileWriter() {
    stop_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool PartFileWriter::Wrote() {
    stop_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
    return wrote_.load();
}

}  // namespace Sorvane::Test
