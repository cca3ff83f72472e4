// The stand-in's keychain file: certificates in adding order. Trust settings are kept apart,
// per trust domain, as on a Mac (trust_settings_file.h).
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace Sorvane::Standin {

struct KeychainEntry {
    QByteArray der;
};

enum class KeychainLoad { kOk, kMissing, kInvalid };

KeychainLoad LoadKeychain(const QString& path, std::vector<KeychainEntry>* entries);
// Written to a temporary file and renamed into place.
bool SaveKeychain(const QString& path, const std::vector<KeychainEntry>& entries,
                  QString* error = nullptr);
// Adds the entry unless the keychain already holds the same certificate.
void PutKeychainEntry(std::vector<KeychainEntry>* entries, const KeychainEntry& entry);

}  // namespace Sorvane::Standin
