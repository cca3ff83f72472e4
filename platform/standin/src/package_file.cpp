/*
 * Reads, checks, builds and signs packages made of a magic line, receipt lines, a "payload"
 * marker, a tree ending in "E" and an optional signature line. CheckPackageSignature walks the
 * file on disk, seeks past file contents and digests the signed part in pieces, while ReadPackage
 * loads everything and parses the tree. Both follow the same header and tail rules and
 * BuildPackage writes that layout, so a format change touches all three. The signature covers the
 * bytes from the start of the file through the payload's end marker.
 */
#include "platform/standin/package_file.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <memory>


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

// Lets unique_ptr free the digest context on each early return.
struct MdFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

using VerifyCtx = std::unique_ptr<EVP_MD_CTX, MdFree>;

// A SHA-256 verification with the signer's public key; null when the signer cannot be read.
VerifyCtx StartVerify(const QByteArray& signerDer) {
    X509Ptr certificate = ParseDer(signerDer);
    if (!certificate) {
        return nullptr;
    }
    // X509_get_pubkey returns a reference of its own, held by KeyPtr. The digest context takes
    // another during initialisation, so the certificate and key may go when this function returns.
    KeyPtr key(X509_get_pubkey(certificate.get()));
    VerifyCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx ||
        EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        return nullptr;
    }
    return ctx;
}

// One-shot check for data already in memory; VerifyStream is its counterpart for a file. OpenSSL
// returns 0 for a mismatch and may return a negative value for an error, so only 1 counts as
// verified.
bool Verify(const QByteArray& signed_, const QByteArray& signerDer, const QByteArray& signature) {
    const VerifyCtx ctx = StartVerify(signerDer);
    if (!ctx) {
        return false;
    }
    return EVP_DigestVerify(
               ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               signature.size(), reinterpret_cast<const unsigned char*>(signed_.constData()),
               signed_.size()) == 1;
}

// The receipt lines up to "payload"; false with the reader's message on a damaged header.
bool ReadHeaderLine(QFile& file, std::vector<PackageReceipt>* receipts, bool* payload,
                    QString* error) {
    // readLine keeps the newline, so a line without one means that the file ended inside the
    // header.
    QByteArray line = file.readLine();
    if (!line.endsWith('\n')) {
        return Fail(error, QStringLiteral("damaged package header"));
    }
    line.chop(1);
    *payload = line == "payload";
    if (*payload) {
        return true;
    }
    // The split is on single spaces and needs exactly three fields: "receipt com.example.app 1.2"
    // passes, while a doubled space adds an empty fourth field and fails.
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 3 || fields[0] != "receipt" ||
        !IsReceiptWord(QString::fromUtf8(fields[1])) ||
        !IsReceiptWord(QString::fromUtf8(fields[2]))) {
        return Fail(error, QStringLiteral("damaged package header"));
    }
    receipts->push_back({QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2])});
    return true;
}

// The payload's entries up to its end marker, as ParseTree reads them, with each file's data
// stepped over.
bool SkipTree(QFile& file, QString* error) {
    // The size bounds each seek below, because QFile allows seeking beyond the end of a file
    // opened for reading.
    const qint64 total = file.size();
    while (true) {
        QByteArray line = file.readLine();
        if (!line.endsWith('\n')) {
            return Fail(error, QStringLiteral("truncated payload"));
        }
        line.chop(1);
        if (line == "E") {
            return true;
        }
        bool ok = false;
        int mode = 0;
        QByteArray rest;
        if (line.startsWith("D ")) {
            const int space = line.indexOf(' ', 2);
            // The mode is octal text: in "D 755 Foo/Bar" the second space is at index 5, so "755"
            // is parsed as 0755 and "Foo/Bar" remains as the path.
            mode = line.mid(2, space - 2).toInt(&ok, 8);
            rest = space > 0 ? line.mid(space + 1) : QByteArray();
        } else if (line.startsWith("F ")) {
            // A file entry also carries its size: "F 644 5 a.txt" has spaces at 5 and 7, giving
            // mode 0644, size 5 and the path "a.txt". Five data bytes and a newline follow that
            // line.
            const int first = line.indexOf(' ', 2);
            const int second = first > 0 ? line.indexOf(' ', first + 1) : -1;
            mode = line.mid(2, first - 2).toInt(&ok, 8);
            bool sizeOk = false;
            const int size = line.mid(first + 1, second - first - 1).toInt(&sizeOk);
            // The header line has been consumed, so this is the offset of the first data byte.
            const qint64 at = file.pos();
            char after = 0;
            // The strict comparison leaves room for the newline after the data: data at 100 with
            // size 5 needs a total of at least 106. Reading that newline also puts the file at the
            // start of the next entry. The sum is 64-bit, so a large size cannot overflow it.
            ok = ok && sizeOk && second > 0 && size >= 0 && at + size < total &&
                 file.seek(at + size) && file.getChar(&after) && after == '\n';
            rest = line.mid(second + 1);
        }
        // ok stays false for a line that is neither a directory nor a file entry. The range admits
        // only permission bits and also refuses the negative numbers that toInt accepts.
        if (!ok || mode < 0 || mode > 0777) {
            return Fail(error, QStringLiteral("damaged payload entry"));
        }
        const QString member = QString::fromUtf8(rest);
        // Paths are checked even though nothing is extracted here, so a package with a refused
        // path fails before its signature is looked at.
        if (!IsSafeMemberPath(member)) {
            return Fail(error, QStringLiteral("unsafe member path: ") + member);
        }
    }
}

// Verifies the signature over the first `length` bytes of the file, read in pieces.
bool VerifyStream(QFile& file, qint64 length, const QByteArray& signerDer,
                  const QByteArray& signature) {
    const VerifyCtx ctx = StartVerify(signerDer);
    // The earlier walk left the position at the end of the file, whereas the digest must start at
    // byte 0.
    if (!ctx || !file.seek(0)) {
        return false;
    }
    constexpr qint64 kPiece = 1 << 20;
    QByteArray piece;
    // Reads are capped at 1 MiB: a length of 2.5 MiB takes at least three passes. Only what was
    // really read is subtracted, so short reads are handled, and an empty read means an error or
    // an early end.
    for (qint64 left = length; left > 0;) {
        piece = file.read(std::min(left, kPiece));
        if (piece.isEmpty() || EVP_DigestVerifyUpdate(ctx.get(), piece.constData(),
                                                      static_cast<size_t>(piece.size())) != 1) {
            return false;
        }
        left -= piece.size();
    }
    return EVP_DigestVerifyFinal(ctx.get(),
                                 reinterpret_cast<const unsigned char*>(signature.constData()),
                                 static_cast<size_t>(signature.size())) == 1;
}

}  // namespace

// The return value says whether the package is well formed, not whether its signature holds. An
// unsigned package returns true with kNone, and a bad signature returns true with kInvalid and
// signerDer still filled in, so callers must look at both results.
bool CheckPackageSignature(const QString& path, PackageSignature* signature, QByteArray* signerDer,
                           QString* error) {
    *signature = PackageSignature::kNone;
    signerDer->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(error, QStringLiteral("cannot read ") + path);
    }
    // One is taken off for the terminating NUL. A file shorter than the magic gives a shorter
    // array and fails the same comparison.
    if (file.read(sizeof(kMagic) - 1) != kMagic) {
        return Fail(error, QStringLiteral("not an installer package: ") + path);
    }
    std::vector<PackageReceipt> receipts;
    for (bool payload = false; !payload;) {
        if (!ReadHeaderLine(file, &receipts, &payload, error)) {
            return false;
        }
    }
    if (receipts.empty()) {
        return Fail(error, QStringLiteral("package without receipts"));
    }
    if (!SkipTree(file, error)) {
        return false;
    }
    // SkipTree stops just after the "E" line, so the position equals the number of signed bytes.
    // If that is the whole file, the package is unsigned.
    const qint64 signedLength = file.pos();
    if (signedLength == file.size()) {
        return true;
    }
    // One short line is all that may follow; a longer tail cannot be a signature line.
    constexpr qint64 kTailLimit = 1 << 20;
    // The limit is applied before readAll, so an oversized tail is refused without being loaded.
    if (file.size() - signedLength > kTailLimit) {
        return Fail(error, QStringLiteral("damaged package signature"));
    }
    // The tail must be read before VerifyStream, which moves the file position back to the start.
    const QByteArray tail = file.readAll();
    const QList<QByteArray> fields = tail.trimmed().split(' ');
    // The tail has to be one complete line, "signature", signer and signature, with the last two
    // in Base64. Counting newlines refuses further lines that trimming would hide.
    if (!tail.endsWith('\n') || tail.count('\n') != 1 || fields.size() != 3 ||
        fields[0] != "signature") {
        return Fail(error, QStringLiteral("damaged package signature"));
    }
    *signerDer = QByteArray::fromBase64(fields[1]);
    *signature = VerifyStream(file, signedLength, *signerDer, QByteArray::fromBase64(fields[2]))
                     ? PackageSignature::kValid
                     : PackageSignature::kInvalid;
    return true;
}

// Unlike CheckPackageSignature, this keeps the payload in memory and returns it. On failure the
// package may be partly filled, so it should be used only after true.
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
        // The offset moves past the newline before the marker test, so after "payload" it already
        // points at the first tree entry.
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
    // ParseTree advances the offset to the end of the tree, which is where the signed bytes end.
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

// A null key gives an unsigned package, and signerDer is then unused. The output is assigned only
// at the end, so a failure leaves the caller's array untouched.
bool BuildPackage(const std::vector<PackageReceipt>& receipts, const QByteArray& payloadTree,
                  const QByteArray& signerDer, EVP_PKEY* key, QByteArray* out, QString* error) {
    if (receipts.empty()) {
        return Fail(error, QStringLiteral("a package needs at least one receipt"));
    }
    QByteArray bytes(kMagic);
    for (const auto& r : receipts) {
        // The readers split receipt lines on spaces, so whitespace inside an identifier or version
        // would make a package they refuse.
        if (!IsReceiptWord(r.id) || !IsReceiptWord(r.version)) {
            return Fail(error, QStringLiteral("receipt identifiers and versions are single words"));
        }
        bytes += "receipt " + r.id.toUtf8() + ' ' + r.version.toUtf8() + '\n';
    }
    bytes += "payload\n" + payloadTree;
    if (key != nullptr) {
        std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
        size_t length = 0;
        // This points into bytes, so nothing may be appended until both signing calls are done;
        // growing the array could move its storage.
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        // With a null output buffer, EVP_DigestSign only reports the largest size the signature
        // can have; the second call produces it.
        if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
            EVP_DigestSign(ctx.get(), nullptr, &length, data, bytes.size()) != 1) {
            return Fail(error, QStringLiteral("cannot sign the package"));
        }
        QByteArray signature(static_cast<int>(length), '\0');
        if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                           data, bytes.size()) != 1) {
            return Fail(error, QStringLiteral("cannot sign the package"));
        }
        // The second call sets the real length, which can be below the maximum, as with ECDSA, so
        // the unused end is cut off before encoding.
        signature.truncate(static_cast<int>(length));
        // The line is added after signing, so it is not part of the signed bytes.
        bytes += "signature " + signerDer.toBase64() + ' ' + signature.toBase64() + '\n';
    }
    *out = bytes;
    return true;
}

}  // namespace Sorvane::Standin
