#include "platform/standin/package_file.h"

#include <QFile>
#include <QList>

#include <openssl/x509.h>

#include "platform/standin/receipts.h"
#include "platform/standin/x509_file.h"

namespace Sorvane::Standin {

namespace {

constexpr char kMagic[] = "sorvane-pkg 1\n";

bool Fail(QString* error, const QString& text) {
    if (error) {
        *error = text;
    }
    return false;
}

struct MdFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

bool Verify(const QByteArray& signed_, const QByteArray& signerDer, const QByteArray& signature) {
    X509Ptr certificate = ParseDer(signerDer);
    if (!certificate) {
        return false;
    }
    KeyPtr key(X509_get_pubkey(certificate.get()));
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    if (!key || !ctx ||
        EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(
               ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               signature.size(), reinterpret_cast<const unsigned char*>(signed_.constData()),
               signed_.size()) == 1;
}

}  // namespace

bool ReadPackage(const QString& path, PackageFile* package, QString* error) {
    *package = PackageFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(error, QStringLiteral("cannot read ") + path);
    }
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith(kMagic)) {
        return Fail(error, QStringLiteral("not an installer package: ") + path);
    }
    int at = static_cast<int>(sizeof(kMagic) - 1);
    while (true) {
        const int end = bytes.indexOf('\n', at);
        if (end < 0) {
            return Fail(error, QStringLiteral("damaged package header"));
        }
        const QByteArray line = bytes.mid(at, end - at);
        at = end + 1;
        if (line == "payload") {
            break;
        }
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3 || fields[0] != "receipt" ||
            !IsReceiptWord(QString::fromUtf8(fields[1])) ||
            !IsReceiptWord(QString::fromUtf8(fields[2]))) {
            return Fail(error, QStringLiteral("damaged package header"));
        }
        package->receipts.push_back({QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2])});
    }
    if (package->receipts.empty()) {
        return Fail(error, QStringLiteral("package without receipts"));
    }
    if (!ParseTree(bytes, &at, &package->payload, error)) {
        return false;
    }
    if (at == bytes.size()) {
        return true;
    }
    const QByteArray tail = bytes.mid(at);
    const QList<QByteArray> fields = tail.trimmed().split(' ');
    if (!tail.endsWith('\n') || tail.count('\n') != 1 || fields.size() != 3 ||
        fields[0] != "signature") {
        return Fail(error, QStringLiteral("damaged package signature"));
    }
    package->signerDer = QByteArray::fromBase64(fields[1]);
    package->signature =
        Verify(bytes.left(at), package->signerDer, QByteArray::fromBase64(fields[2]))
            ? PackageSignature::kValid
            : PackageSignature::kInvalid;
    return true;
}

bool BuildPackage(const std::vector<PackageReceipt>& receipts, const QByteArray& payloadTree,
                  const QByteArray& signerDer, EVP_PKEY* key, QByteArray* out, QString* error) {
    if (receipts.empty()) {
        return Fail(error, QStringLiteral("a package needs at least one receipt"));
    }
    QByteArray bytes(kMagic);
    for (const auto& r : receipts) {
        if (!IsReceiptWord(r.id) || !IsReceiptWord(r.version)) {
            return Fail(error, QStringLiteral("receipt identifiers and versions are single words"));
        }
        bytes += "receipt " + r.id.toUtf8() + ' ' + r.version.toUtf8() + '\n';
    }
    bytes += "payload\n" + payloadTree;
    if (key != nullptr) {
        std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
        size_t length = 0;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
            EVP_DigestSign(ctx.get(), nullptr, &length, data, bytes.size()) != 1) {
            return Fail(error, QStringLiteral("cannot sign the package"));
        }
        QByteArray signature(static_cast<int>(length), '\0');
        if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                           data, bytes.size()) != 1) {
            return Fail(error, QStringLiteral("cannot sign the package"));
        }
        signature.truncate(static_cast<int>(length));
        bytes += "signature " + signerDer.toBase64() + ' ' + signature.toBase64() + '\n';
    }
    *out = bytes;
    return true;
}

}  // namespace Sorvane::Standin
