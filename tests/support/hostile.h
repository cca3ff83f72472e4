#pragma once

#include <QByteArray>

namespace Sorvane::Test {

// A gzip member of about `size` bytes that unpacks to some 150 times as much (zero bytes):
// one fixed-Huffman deflate block of 258-byte back references. Its trailer is not checked
// by anything that unpacks it only partly.
QByteArray GzipBomb(int size);

// The process's peak resident memory in KiB (VmHWM), after ResetPeakResident() the peak
// since then where the kernel allows the reset.
qint64 PeakResidentKb();
void ResetPeakResident();

}  // namespace Sorvane::Test
