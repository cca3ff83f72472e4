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

// The DER bytes of the first PEM certificate block, empty when there is none.
QByteArray DerFromPem(const std::vector<unsigned char>& bytes) {
    const QByteArray text(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
    const int begin = text.indexOf(kPemBegin);
    if (begin < 0) {
        return {};
    }
    const int bodyStart = begin + static_cast<int>(sizeof(kPemBegin) - 1);
    const int end = text.indexOf(kPemEnd, bodyStart);
    if (end < 0) {
        return {};
    }
    const QByteArray body = text.mid(bodyStart, end - bodyStart).simplified().replace(' ', "");
    const auto decoded =
        QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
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
    QCFType<CFDataRef> data =
        CFDataCreate(kCFAllocatorDefault, der.data(), static_cast<CFIndex>(der.size()));
    SecCertificateRef certificate = SecCertificateCreateWithData(kCFAllocatorDefault, data);
    if (certificate == nullptr) {
        const QByteArray decoded = DerFromPem(der);
        if (!decoded.isEmpty()) {
            data =
                CFDataCreate(kCFAllocatorDefault,
                             reinterpret_cast<const UInt8*>(decoded.constData()), decoded.size());
            certificate = SecCertificateCreateWithData(kCFAllocatorDefault, data);
        }
    }
    Cert::Init(static_cast<const void*>(certificate));
}

void Cert::Init(const void* handle) {
    Cert::Release();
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
