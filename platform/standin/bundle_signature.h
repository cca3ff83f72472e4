// The stand-in's code signature of an application bundle: the file
//   <bundle>/Contents/_CodeSignature/sorvane-signature
// holding "sorvane-codesign 1\n" "signer <base64 certificate DER>\n" "signature <base64>\n",
// a SHA-256 signature by the signer's key over the bundle's sealed contents: every entry below
// the bundle except Contents/_CodeSignature/, in path order, as "D <path>\n" for a folder,
// "F <x|-> <size> <path>\n" + the bytes for a file (x: executable) and "L <path> <target>\n"
// for a symbolic link.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/standin/src/crypto_library.h"

namespace Sorvane::Standin {

enum class BundleSignature { kNone, kValid, kInvalid };

bool SignBundle(const QString& bundle, const QByteArray& signerDer, EVP_PKEY* key, QString* error);
// `reason` tells what is wrong when the signature is missing or invalid.
BundleSignature CheckBundleSignature(const QString& bundle, QString* reason);

}  // namespace Sorvane::Standin
