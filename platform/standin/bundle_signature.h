// The stand-in's code signature of an application bundle: the file
//   <bundle>/Contents/_CodeSignature/sorvane-signature
// holding "sorvane-codesign 1\n" "signer <base64 certificate DER>\n" "chain[ <base64 DER>...]\n"
// "signature <base64>\n": the signer's issuers follow it on the chain line, its own issuer
// first; the signature is a SHA-256 signature by the signer's key over the bundle's sealed
// contents: every entry below the bundle except Contents/_CodeSignature/, in path order, as
// "D <path>\n" for a folder, "F <x|-> <size> <path>\n" + the bytes for a file (x: executable)
// and "L <path> <target>\n" for a symbolic link. An ad-hoc signature, which anyone can make, has
// "signer -", an empty chain and the SHA-256 digest of the sealed contents as its signature.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/standin/src/crypto_library.h"

namespace Sorvane::Standin {

enum class BundleSignature { kNone, kValid, kInvalid };
enum class Requirement { kUnsupported, kSatisfied, kNotSatisfied };

// `chainDer` holds the signer's issuers, its own issuer first.
bool SignBundle(const QString& bundle, const QByteArray& signerDer,
                const QList<QByteArray>& chainDer, EVP_PKEY* key, QString* error);
bool SignBundleAdhoc(const QString& bundle, QString* error);
// `reason` tells what is wrong when the signature is missing or invalid; `chain`, when given,
// receives the certificates of a valid signature, the signer first (none for an ad-hoc one).
BundleSignature CheckBundleSignature(const QString& bundle, QString* reason,
                                     QList<QByteArray>* chain = nullptr);

// Whether the certificates of a signature satisfy a requirement of the forms used on Macs for
// signers: clauses joined by " and ", each "anchor apple generic" (the chain ends at the
// stand-in for Apple's root, which every simulated Mac knows as a Mac knows Apple's) or
// "certificate N[field.OID] exists" (N a position from the signer, 0 or "leaf", on: the
// certificate there has that extension).
Requirement CheckRequirement(const QList<QByteArray>& chain, const QString& requirement);

}  // namespace Sorvane::Standin
