// Certificate bytes as OpenSSL sees them: exact DER parsing and reading DER or PEM files.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "platform/standin/src/crypto_library.h"

namespace Sorvane::Standin {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

// Null unless the bytes are exactly one DER certificate, nothing before or after it.
X509Ptr ParseDer(const QByteArray& der);
QByteArray DerOf(X509* certificate);
// The DER of a certificate file written as DER or as PEM; empty when it holds none.
QByteArray ReadCertificateFile(const QString& path);
QString CommonNameOf(X509* certificate);
// SHA-256 of the DER bytes, lower-case hexadecimal.
QString FingerprintOf(const QByteArray& der);

}  // namespace Sorvane::Standin
