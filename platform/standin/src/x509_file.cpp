/*
 * Converts certificates between files, DER bytes and OpenSSL objects. ReadCertificateFile accepts
 * DER or PEM and returns DER in both cases, so FingerprintOf gives the same value for a
 * certificate whichever form it was stored in. Failure shows as a null pointer or an empty result,
 * without a reason.
 */
#include "platform/standin/x509_file.h"

#include <QCryptographicHash>
#include <QFile>


namespace Sorvane::Standin {

X509Ptr ParseDer(const QByteArray& der) {
    if (der.isEmpty()) {
        return nullptr;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509Ptr certificate(d2i_X509(nullptr, &p, der.size()));
    // d2i_X509 moves p past what it has read. Comparing p with the end turns down input with bytes
    // after the certificate, which d2i_X509 alone would accept.
    if (!certificate || p != reinterpret_cast<const unsigned char*>(der.constData()) + der.size()) {
        return nullptr;
    }
    return certificate;
}

QByteArray DerOf(X509* certificate) {
    // With a null buffer i2d_X509 allocates one itself, which has to be freed once the bytes are
    // copied.
    unsigned char* buffer = nullptr;
    const int length = i2d_X509(certificate, &buffer);
    if (length <= 0) {
        return QByteArray();
    }
    QByteArray der(reinterpret_cast<const char*>(buffer), length);
    OPENSSL_free(buffer);
    return der;
}

QByteArray ReadCertificateFile(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    const QByteArray bytes = file.readAll();
    // DER is tried first and returned unchanged, so the fingerprint is that of the file's own
    // bytes.
    if (ParseDer(bytes)) {
        return bytes;
    }
    // The BIO reads straight from bytes without a copy, so bytes must outlive it.
    BIO* bio = BIO_new_mem_buf(bytes.constData(), bytes.size());
    X509Ptr certificate(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    return certificate ? DerOf(certificate.get()) : QByteArray();
}

QString CommonNameOf(X509* certificate) {
    X509_NAME* name = X509_get_subject_name(certificate);
    // Starting at -1 finds the first common name; further ones are ignored.
    const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (at < 0) {
        return QString();
    }
    ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0) {
        return QString();
    }
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
    OPENSSL_free(utf8);
    return text;
}

// Gives 64 lowercase hex digits. Trust settings compare this text exactly, so its form must stay
// the same for stored entries to be found.
QString FingerprintOf(const QByteArray& der) {
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex());
}

}  // namespace Sorvane::Standin
