#include "platform/standin/bundle_signature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

#include <memory>

#include "platform/standin/sysroot.h"
#include "platform/standin/x509_file.h"

namespace Sorvane::Standin {

namespace {

constexpr char kSignatureFolder[] = "Contents/_CodeSignature";
constexpr char kSignatureFile[] = "Contents/_CodeSignature/sorvane-signature";
constexpr char kMagic[] = "sorvane-codesign 1";

struct MdFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

bool Fail(QString* error, const QString& text) {
    if (error) {
        *error = text;
    }
    return false;
}

// The bytes the signature covers; false when the bundle cannot be read whole.
bool Sealed(const QString& bundle, QByteArray* out, QString* error) {
    const QFileInfo top(bundle);
    if (!top.isDir() || top.isSymLink()) {
        return Fail(error, QStringLiteral("code object is not a bundle: ") + bundle);
    }
    // QDir gives relative paths back unchanged, so the walk starts from the absolute one.
    const QDir base(top.absoluteFilePath());
    QStringList paths;
    QDirIterator it(base.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = base.relativeFilePath(it.next());
        if (relative == QLatin1String(kSignatureFolder) ||
            relative.startsWith(QLatin1String(kSignatureFolder) + QLatin1Char('/'))) {
            continue;
        }
        paths << relative;
    }
    paths.sort();
    out->clear();
    for (const QString& relative : paths) {
        const QFileInfo info(base.filePath(relative));
        const QByteArray name = relative.toUtf8();
        if (info.isSymLink()) {
            *out += "L " + name + ' ' + QFile::encodeName(info.symLinkTarget()) + '\n';
        } else if (info.isDir()) {
            *out += "D " + name + '\n';
        } else {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                return Fail(error, QStringLiteral("cannot read ") + relative);
            }
            const QByteArray bytes = file.readAll();
            *out += QByteArray("F ") + (info.isExecutable() ? "x " : "- ") +
                    QByteArray::number(bytes.size()) + ' ' + name + '\n' + bytes;
        }
    }
    return true;
}

QByteArray ChainLine(const QList<QByteArray>& chainDer) {
    QByteArray line;
    for (const QByteArray& der : chainDer) {
        line += ' ' + der.toBase64();
    }
    return line;
}

// Each certificate is issued by the next, and the last by the stand-in for Apple's root.
bool AnchoredAtApple(const QList<QByteArray>& chain) {
    static const char kAnchorPublicKey[] =
        "-----BEGIN PUBLIC KEY-----\n"
        "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEtxzSQ5LHC/WExQuUmK6U8RfFUuaE\n"
        "WH0zr3F00YGIC29Hk069d8sRV4GniBBLtbXDGajQWE+LqKiPXgnGnXyAxw==\n"
        "-----END PUBLIC KEY-----\n";
    if (chain.isEmpty()) {
        return false;
    }
    for (int i = 0; i < chain.size(); ++i) {
        X509Ptr certificate = ParseDer(chain[i]);
        KeyPtr key;
        if (i + 1 < chain.size()) {
            X509Ptr issuer = ParseDer(chain[i + 1]);
            key.reset(issuer ? X509_get_pubkey(issuer.get()) : nullptr);
        } else {
            BIO* bio = BIO_new_mem_buf(kAnchorPublicKey, -1);
            key.reset(bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr);
            BIO_free(bio);
        }
        if (!certificate || !key || X509_verify(certificate.get(), key.get()) != 1) {
            return false;
        }
    }
    return true;
}

}  // namespace

Requirement CheckRequirement(const QList<QByteArray>& chain, const QString& requirement) {
    static const QRegularExpression kField(QStringLiteral(
        "^(?:certificate|cert) (leaf|[0-9]+)\\[field\\.([0-9]+(?:\\.[0-9]+)+)\\] exists$"));
    bool satisfied = true;
    for (const QString& clause : requirement.split(QStringLiteral(" and "))) {
        if (clause == QLatin1String("anchor apple generic")) {
            satisfied = satisfied && AnchoredAtApple(chain);
            continue;
        }
        const QRegularExpressionMatch match = kField.match(clause);
        if (!match.hasMatch()) {
            return Requirement::kUnsupported;
        }
        const int at = match.captured(1) == QLatin1String("leaf") ? 0 : match.captured(1).toInt();
        X509Ptr certificate = at < chain.size() ? ParseDer(chain[at]) : nullptr;
        ASN1_OBJECT* oid = OBJ_txt2obj(match.captured(2).toLatin1().constData(), 1);
        const bool exists =
            certificate && oid && X509_get_ext_by_OBJ(certificate.get(), oid, -1) >= 0;
        ASN1_OBJECT_free(oid);
        satisfied = satisfied && exists;
    }
    return satisfied ? Requirement::kSatisfied : Requirement::kNotSatisfied;
}

bool SignBundle(const QString& bundle, const QByteArray& signerDer,
                const QList<QByteArray>& chainDer, EVP_PKEY* key, QString* error) {
    QByteArray sealed;
    if (!Sealed(bundle, &sealed, error)) {
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    size_t length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(sealed.constData());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, data, sealed.size()) != 1) {
        return Fail(error, QStringLiteral("cannot sign the bundle"));
    }
    QByteArray signature(static_cast<int>(length), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data,
                       sealed.size()) != 1) {
        return Fail(error, QStringLiteral("cannot sign the bundle"));
    }
    signature.truncate(static_cast<int>(length));
    return WriteFileAtomically(QDir(bundle).filePath(QLatin1String(kSignatureFile)),
                               QByteArray(kMagic) + "\nsigner " + signerDer.toBase64() + "\nchain" +
                                   ChainLine(chainDer) + "\nsignature " + signature.toBase64() +
                                   '\n',
                               error);
}

bool SignBundleAdhoc(const QString& bundle, QString* error) {
    QByteArray sealed;
    if (!Sealed(bundle, &sealed, error)) {
        return false;
    }
    return WriteFileAtomically(
        QDir(bundle).filePath(QLatin1String(kSignatureFile)),
        QByteArray(kMagic) + "\nsigner -\nchain\nsignature " +
            QCryptographicHash::hash(sealed, QCryptographicHash::Sha256).toBase64() + '\n',
        error);
}

BundleSignature CheckBundleSignature(const QString& bundle, QString* reason,
                                     QList<QByteArray>* chain) {
    QByteArray sealed;
    if (!Sealed(bundle, &sealed, reason)) {
        return BundleSignature::kInvalid;
    }
    QFile file(QDir(bundle).filePath(QLatin1String(kSignatureFile)));
    if (QFileInfo(file.fileName()).isSymLink() || !file.open(QIODevice::ReadOnly)) {
        Fail(reason, QStringLiteral("code object is not signed at all"));
        return BundleSignature::kNone;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() != 5 || lines[0] != kMagic || !lines[1].startsWith("signer ") ||
        (lines[2] != "chain" && !lines[2].startsWith("chain ")) ||
        !lines[3].startsWith("signature ") || !lines[4].isEmpty()) {
        Fail(reason, QStringLiteral("invalid signature (code or signature have been modified)"));
        return BundleSignature::kInvalid;
    }
    const QByteArray signature = QByteArray::fromBase64(lines[3].mid(10));
    if (lines[1] == "signer -") {
        if (lines[2] != "chain" ||
            signature != QCryptographicHash::hash(sealed, QCryptographicHash::Sha256)) {
            Fail(reason, QStringLiteral("a sealed resource is missing or invalid"));
            return BundleSignature::kInvalid;
        }
        if (chain) {
            chain->clear();
        }
        return BundleSignature::kValid;
    }
    const QByteArray der = QByteArray::fromBase64(lines[1].mid(7));
    X509Ptr signer = ParseDer(der);
    KeyPtr key(signer ? X509_get_pubkey(signer.get()) : nullptr);
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    if (!key || !ctx ||
        EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                         signature.size(),
                         reinterpret_cast<const unsigned char*>(sealed.constData()),
                         sealed.size()) != 1) {
        Fail(reason, QStringLiteral("a sealed resource is missing or invalid"));
        return BundleSignature::kInvalid;
    }
    if (chain) {
        *chain = {der};
        for (const QByteArray& issuer : lines[2].mid(6).split(' ')) {
            if (!issuer.isEmpty()) {
                *chain << QByteArray::fromBase64(issuer);
            }
        }
    }
    return BundleSignature::kValid;
}

}  // namespace Sorvane::Standin
