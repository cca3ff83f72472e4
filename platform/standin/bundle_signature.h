// The stand-in's code signature of an application bundle: the file
//   <bundle>/Contents/_CodeSignature/sorvane-signature
// holding "sorvane-codesign 1\n" "signer <base64 certificate DER>\n" "signature <base64>\n",
// a SHA-256 signature by the signer's key over the bundle's sealed contents: every entry below
// the bundle except Contents/_CodeSignature/, in path order, as "D <path>\n" for a folder,
// "F <x|-> <size> <path>\n" + the bytes for a file (x: executable) and "L <path> <target>\n"
// for a symbolic link. An ad-hoc signature, which anyone can make, has "signer -" and the
// SHA-256 digest of the sealed contents as its signature.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/standin/src/crypto_library.h"

namespace Sorvane::Standin {

enum class BundleSignature { kNone, kValid, kInvalid };

bool SignBundle(const QString& bundle, const QByteArray& signerDer, EVP_PKEY* key, QString* error);
bool SignBundleAdhoc(const QString& bundle, QString* error);
// `reason` tells what is wrong when the signature is missing or invalid; `signerDer`, when
// given, receives the signer's certificate of a valid signature (empty for an ad-hoc one).
BundleSignature CheckBundleSignature(const QString& bundle, QString* reason,
                                     QByteArray* signerDer = nullptr);

// Whether `signerDer` was issued by the stand-in for Apple's root, which every simulated Mac
// knows, as a Mac knows Apple's: code it signed satisfies "anchor apple generic".
bool IssuedByAnchor(const QByteArray& signerDer);

}  // namespace Sorvane::Standin
