// The stand-in's installer package (.pkg):
//   "sorvane-pkg 1\n"
//   "receipt <identifier> <version>\n"   one or more
//   "payload\n" followed by a tree archive (tree_archive.h), installed relative to the target
//   optionally "signature <base64 signer certificate DER> <base64 signature>\n", a SHA-256
//   signature by the signer's key over every byte before that line.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "platform/standin/src/crypto_library.h"

#include "platform/standin/tree_archive.h"

namespace Sorvane::Standin {

struct PackageReceipt {
    QString id;
    QString version;
};

enum class PackageSignature { kNone, kValid, kInvalid };

struct PackageFile {
    std::vector<PackageReceipt> receipts;
    std::vector<TreeEntry> payload;
    PackageSignature signature = PackageSignature::kNone;
    QByteArray signerDer;
};

bool ReadPackage(const QString& path, PackageFile* package, QString* error);
// What pkgutil --check-signature needs, read in pieces instead of whole: the header and the
// payload are checked as ReadPackage checks them, the payload's files are not kept, and the
// signature is verified over the file as it is read again.
bool CheckPackageSignature(const QString& path, PackageSignature* signature, QByteArray* signerDer,
                           QString* error);
// `key` null gives an unsigned package.
bool BuildPackage(const std::vector<PackageReceipt>& receipts, const QByteArray& payloadTree,
                  const QByteArray& signerDer, EVP_PKEY* key, QByteArray* out, QString* error);

}  // namespace Sorvane::Standin
