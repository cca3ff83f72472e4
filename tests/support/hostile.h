#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace Sorvane::Test {

// A gzip member of about `size` bytes that unpacks to some 150 times as much (zero bytes):
// one fixed-Huffman deflate block of 258-byte back references. Its trailer is not checked
// by anything that unpacks it only partly.
QByteArray GzipBomb(int size);

// The process's peak resident memory in KiB (VmHWM), after ResetPeakResident() the peak
// since then where the kernel allows the reset.
qint64 PeakResidentKb();
void ResetPeakResident();

// A process of the user's that writes into a download under way: from a thread of its own,
// once a "*.part" file in `folder` holds at least `after` bytes, writes `bytes` at `offset`
// into it (as any process of the same user may) and stops.
class PartFileWriter {
public:
    PartFileWriter(const QString& folder, qint64 after, qint64 offset, const QByteArray& bytes);
    ~PartFileWriter();  // gives up if it has not written yet
    // Waits for the thread; true when it wrote.
    bool Wrote();

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> wrote_{false};
    std::thread thread_;
};

}  // namespace Sorvane::Test
