/*
 * Keeps installation receipts in one text table under the simulated root: a magic line, then five
 * tab-separated fields per receipt. LoadReceipts and SaveReceipts move the whole table between
 * file and vector, and PutReceipt edits only the vector, so an update is a load, a put and a save.
 */
#include "platform/standin/receipts.h"

#include <QFile>
#include <QList>

#include "platform/standin/sysroot.h"

namespace Sorvane::Standin {

namespace {
constexpr char kMagic[] = "sorvane-receipts 1";
}

bool IsReceiptWord(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        // isSpace covers tab and newline as well as the space, so an accepted word cannot split a
        // line; the second test refuses the other control characters below 0x20.
        if (c.isSpace() || c.unicode() < 0x20) {
            return false;
        }
    }
    return true;
}

bool LoadReceipts(const QString& root, std::vector<Receipt>* receipts) {
    receipts->clear();
    QFile file(InSysroot(root, kReceiptsFile));
    // No file means nothing has been installed yet, which is success with an empty list; a file
    // that cannot be opened is a failure.
    if (!file.exists()) {
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    // split returns at least one piece even for an empty file, so first() is valid and an empty
    // file fails the comparison.
    if (lines.first() != kMagic) {
        return false;
    }
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) {
            continue;
        }
        const QList<QByteArray> f = lines[i].split('\t');
        if (f.size() != 5) {
            return false;
        }
        receipts->push_back({QString::fromUtf8(f[0]), QString::fromUtf8(f[1]),
                             QString::fromUtf8(f[2]), QString::fromUtf8(f[3]), f[4].toLongLong()});
    }
    return true;
}

bool SaveReceipts(const QString& root, const std::vector<Receipt>& receipts, QString* error) {
    QByteArray bytes = QByteArray(kMagic) + '\n';
    for (const auto& r : receipts) {
        bytes += r.id.toUtf8() + '\t' + r.version.toUtf8() + '\t' + r.volume.toUtf8() + '\t' +
                 r.location.toUtf8() + '\t' + QByteArray::number(r.installTime) + '\n';
    }
    return WriteFileAtomically(InSysroot(root, kReceiptsFile), bytes, error);
}

void PutReceipt(std::vector<Receipt>* receipts, const Receipt& receipt) {
    for (auto& held : *receipts) {
        // Only the id is compared: putting version 1.1 over a held 1.0 leaves one entry, in its
        // old position, even if the volume differs.
        if (held.id == receipt.id) {
            held = receipt;
            return;
        }
    }
    receipts->push_back(receipt);
}

}  // namespace Sorvane::Standin
