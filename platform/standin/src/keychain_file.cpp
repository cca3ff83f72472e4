/*
 * Stores keychain entries as text: a magic line, then one Base64 line for each entry's DER bytes.
 * LoadKeychain reports an absent file apart from one that cannot be used, so a caller can tell a
 * new keychain from a damaged one. PutKeychainEntry changes the vector in memory; SaveKeychain
 * must follow for the change to reach the file.
 */
#include "platform/standin/keychain_file.h"

#include <QFile>
#include <QList>

#include "platform/standin/sysroot.h"

namespace Sorvane::Standin {

namespace {
constexpr char kMagic[] = "sorvane-keychain 2";
}

KeychainLoad LoadKeychain(const QString& path, std::vector<KeychainEntry>* entries) {
    entries->clear();
    QFile file(path);
    if (!file.exists()) {
        return KeychainLoad::kMissing;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return KeychainLoad::kInvalid;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != kMagic) {
        return KeychainLoad::kInvalid;
    }
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) {
            continue;
        }
        KeychainEntry entry{QByteArray::fromBase64(lines[i])};
        // A non-blank line that decodes to nothing fails the whole load; entries decoded before it
        // stay in the vector.
        if (entry.der.isEmpty()) {
            return KeychainLoad::kInvalid;
        }
        entries->push_back(entry);
    }
    return KeychainLoad::kOk;
}

bool SaveKeychain(const QString& path, const std::vector<KeychainEntry>& entries, QString* error) {
    QByteArray bytes = QByteArray(kMagic) + '\n';
    for (const auto& entry : entries) {
        bytes += entry.der.toBase64() + '\n';
    }
    return WriteFileAtomically(path, bytes, error);
}

void PutKeychainEntry(std::vector<KeychainEntry>* entries, const KeychainEntry& entry) {
    // Entries are equal when their DER bytes are, so adding one again leaves the list and its
    // order unchanged.
    for (const auto& held : *entries) {
        if (held.der == entry.der) {
            return;
        }
    }
    entries->push_back(entry);
}

}  // namespace Sorvane::Standin
