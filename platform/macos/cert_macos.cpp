#include "platform/macos/cert_macos.h"

#include <QByteArray>
#include <QString>

#include <CoreFoundation/CoreFoundation.h>

// After the Qt headers: QCFType and, on stand-in builds, the CF conversions.
#include <QtCore/private/qcore_mac_p.h>

#include "core/logger.h"
#include "crypto/hex.h"

namespace Sorvane::Crypto {

std::unique_ptr<Cert> Cert::Create() {
    return std::make_unique<Platform::Cert>();
}

}  // namespace Sorvane::Crypto

namespace Sorvane::Platform {

namespace {

constexpr char kPrefix[] = "Cert: ";
constexpr char kPemBegin[] = "-----BEGIN CERTIFICATE-----";
constexpr char kPemEnd[] = "-----END CERTIFICATE-----";

void LogError(const std::string& text) {
    Core::Logger::Log(kPrefix + text, Core::Logger::Level::kError, true);
}

std::string BytesOf(CFDataRef data) {
    if (data == nullptr) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                       static_cast<size_t>(CFDataGetLength(data)));
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Whether `der` is exactly one DER element of a SEQUENCE, with nothing after it: what holds
// more is no certificate file, whatever a parser would make of its start.
bool IsOneSequence(const QByteArray& der) {
    if (der.size() < 2 || static_cast<unsigned char>(der.at(0)) != 0x30) {
        return false;
    }
    const auto first = static_cast<unsigned char>(der.at(1));
    qint64 header = 2;
    qint64 length = first;
    if (first & 0x80) {
        const int count = first & 0x7f;
        if (count == 0 || count > 4 || der.size() < 2 + count) {
            return false;  // indefinite, or longer than a certificate can be
        }
        length = 0;
        for (int i = 0; i < count; ++i) {
            length = (length << 8) | static_cast<unsigned char>(der.at(2 + i));
        }
        header += count;
    }
    return header + length == der.size();
}

// The DER bytes of a certificate file: the file itself, or the body of a PEM file, which begins
// with the BEGIN line (white space aside) and holds one block and nothing after it but white
// space. Empty for anything else.
QByteArray DerOfFile(const std::vector<unsigned char>& bytes) {
    const QByteArray text(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
    int begin = 0;
    while (begin < text.size() && IsSpace(text.at(begin))) {
        ++begin;
    }
    if (text.mid(begin, static_cast<int>(sizeof(kPemBegin) - 1)) != kPemBegin) {
        return IsOneSequence(text) ? text : QByteArray();
    }
    const int bodyStart = begin + static_cast<int>(sizeof(kPemBegin) - 1);
    const int end = text.indexOf(kPemEnd, bodyStart);
    if (end < 0) {
        return {};
    }
    for (int i = end + static_cast<int>(sizeof(kPemEnd) - 1); i < text.size(); ++i) {
        if (!IsSpace(text.at(i))) {
            return {};
        }
    }
    QByteArray body;
    for (int i = bodyStart; i < end; ++i) {
        if (!IsSpace(text.at(i))) {
            body += text.at(i);
        }
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
    return decoded && IsOneSequence(*decoded) ? *decoded : QByteArray();
}

// Empty when the certificate has no readable date for `key`.
std::string DateText(SecCertificateRef certificate, CFStringRef key, CFDateFormatterRef formatter) {
    const QCFType<CFTypeRef> value = getX509ValueforKey(certificate, key);
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID()) {
        return {};
    }
    CFAbsoluteTime time = 0;
    if (!CFNumberGetValue(static_cast<CFNumberRef>(static_cast<CFTypeRef>(value)),
                          kCFNumberDoubleType, &time)) {
        return {};
    }
    const QCFType<CFDateRef> date = CFDateCreate(kCFAllocatorDefault, time);
    const QCFType<CFStringRef> text =
        CFDateFormatterCreateStringWithDate(kCFAllocatorDefault, formatter, date);
    if (!text) {
        return {};
    }
    return QString::fromCFString(text).toStdString();
}

}  // namespace

Cert::~Cert() {
    Cert::Release();
}

void Cert::Init(const std::vector<unsigned char>& der, std::string filePath) {
    filePath_ = std::move(filePath);
    const QByteArray certificateDer = DerOfFile(der);
    SecCertificateRef certificate = nullptr;
    if (!certificateDer.isEmpty()) {
        const QCFType<CFDataRef> data = CFDataCreate(
            kCFAllocatorDefault, reinterpret_cast<const UInt8*>(certificateDer.constData()),
            certificateDer.size());
        certificate = SecCertificateCreateWithData(kCFAllocatorDefault, data);
    }
    Cert::Init(static_cast<const void*>(certificate));
    data_ = der;
}

void Cert::Init(const void* handle) {
    Cert::Release();
    data_.clear();
    handle_ = handle;
    auto certificate = static_cast<SecCertificateRef>(const_cast<void*>(handle));
    if (certificate == nullptr) {
        LogError("SecCertificateRef is NULL");
        return;
    }

    QCFType<CFStringRef> name;
    if (SecCertificateCopyCommonName(certificate, &name) != errSecSuccess) {
        LogError("Failed to get certificate common name");
    } else {
        name_ = name ? QString::fromCFString(name).toStdString() : std::string();
    }

    const QCFType<CFDataRef> serial = SecCertificateCopySerialNumberData(certificate, nullptr);
    serialNb_ = Crypto::ToSerialText(BytesOf(serial));

    const QCFType<CFDataRef> issuer = SecCertificateCopyNormalizedIssuerSequence(certificate);
    issuer_ = BytesOf(issuer);
    const QCFType<CFDataRef> subject = SecCertificateCopyNormalizedSubjectSequence(certificate);
    subject_ = BytesOf(subject);

    const QCFType<CFLocaleRef> locale = CFLocaleCopyCurrent();
    const QCFType<CFDateFormatterRef> formatter = CFDateFormatterCreate(
        kCFAllocatorDefault, locale, kCFDateFormatterShortStyle, kCFDateFormatterShortStyle);
    dateValidFrom_ = DateText(certificate, kSecOIDX509V1ValidityNotBefore, formatter);
    dateValidTo_ = DateText(certificate, kSecOIDX509V1ValidityNotAfter, formatter);
}

void Cert::Release() {
    if (handle_ != nullptr) {
        CFRelease(handle_);
        handle_ = nullptr;
    }
}

CFTypeRef getX509ValueforKey(SecCertificateRef certificate, CFStringRef key) {
    const void* keys[] = {key};
    const QCFType<CFArrayRef> keyList = CFArrayCreate(kCFAllocatorDefault, keys, 1, nullptr);
    const QCFType<CFDictionaryRef> values = SecCertificateCopyValues(certificate, keyList, nullptr);
    if (!values) {
        return nullptr;
    }
    const auto entry = static_cast<CFDictionaryRef>(CFDictionaryGetValue(values, key));
    if (entry == nullptr) {
        return nullptr;
    }
    CFTypeRef value = CFDictionaryGetValue(entry, kSecPropertyKeyValue);
    if (value == nullptr) {
        return nullptr;
    }
    return CFRetain(value);
}

}  // namespace Sorvane::Platform
