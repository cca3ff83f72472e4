// The stand-in's keychain file: certificates with their trust settings, in adding order.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace Sorvane::Standin {

struct KeychainEntry {
    QByteArray der;
    QString trust;   // "trustRoot", "trustAsRoot", "deny" or "unspecified"
    QString domain;  // "admin" (added with -d) or "user"
};

enum class KeychainLoad { kOk, kMissing, kInvalid };

KeychainLoad LoadKeychain(const QString& path, std::vector<KeychainEntry>* entries);
// Written to a temporary file and renamed into place.
bool SaveKeychain(const QString& path, const std::vector<KeychainEntry>& entries,
                  QString* error = nullptr);
// Adds the entry, or replaces the trust of an entry holding the same certificate.
void PutKeychainEntry(std::vector<KeychainEntry>* entries, const KeychainEntry& entry);

}  // namespace Sorvane::Standin
