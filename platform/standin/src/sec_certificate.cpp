// Security framework certificates of the stand-in, parsed with OpenSSL.
#include <Security/Security.h>

#include <ctime>

#include "platform/standin/src/cf_types.h"
#include "platform/standin/src/sec_types.h"
#include "platform/standin/x509_file.h"

using namespace Sorvane::Standin;

// The kind is tested first because the cast is valid only for a certificate. Two certificates are
// equal when their DER bytes match, even if they are separate objects.
bool SorvaneSecCertificate::Equals(const CFObject& other) const {
    return other.Kind() == kCFKindCertificate &&
           static_cast<const SorvaneSecCertificate&>(other).der == der;
}

namespace {

SorvaneSecCertificate* CertificateOf(SecCertificateRef ref) {
    return As<SorvaneSecCertificate>(ref, kCFKindCertificate);
}

QByteArray NameDer(X509_NAME* name) {
    unsigned char* buffer = nullptr;
    // Given a null buffer, OpenSSL allocates the output itself. It must go back through
    // CRYPTO_free, after the bytes have been copied into the QByteArray.
    const int length = Sorvane::Standin::i2d_X509_NAME(name, &buffer);
    if (length <= 0) {
        return QByteArray();
    }
    QByteArray der(reinterpret_cast<const char*>(buffer), length);
    Sorvane::Standin::CRYPTO_free(buffer, OPENSSL_FILE, OPENSSL_LINE);
    return der;
}

// The content bytes of a DER TLV, without its tag and length.
QByteArray ContentOf(const QByteArray& tlv) {
    if (tlv.size() < 2) {
        return QByteArray();
    }
    const auto first = static_cast<unsigned char>(tlv.at(1));
    // A length byte below 0x80 is the length itself, so 02 01 05 has a two-byte header and content
    // 05. Otherwise its low seven bits count the length bytes that follow: 0x81 means one more, so
    // the header is three bytes.
    const int header = first < 0x80 ? 2 : 2 + (first & 0x7f);
    return tlv.mid(header);
}

bool AbsoluteTimeOf(const ASN1_TIME* time, double* at) {
    struct tm parts {};
    if (time == nullptr || Sorvane::Standin::ASN1_TIME_to_tm(time, &parts) != 1) {
        return false;
    }
    *at = static_cast<double>(timegm(&parts)) - kCFAbsoluteTimeIntervalSince1970;
    return true;
}

// The caller owns the returned dictionary. It holds its own references to the values set in it, so
// the number and label made here are released before returning.
CFDictionaryRef DateProperty(const char* label, double at) {
    CFMutableDictionaryRef property = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFNumberRef number = MakeNumber(at);
    CFStringRef text = MakeString(QString::fromUtf8(label));
    CFDictionarySetValue(property, kSecPropertyKeyType, kSecPropertyTypeDate);
    CFDictionarySetValue(property, kSecPropertyKeyLabel, text);
    CFDictionarySetValue(property, kSecPropertyKeyValue, number);
    CFRelease(number);
    CFRelease(text);
    return property;
}

}  // namespace

extern "C" {

SORVANE_CF_CONSTANT(kSecOIDX509V1ValidityNotBefore, "2.5.4.x509.validity.notBefore");
SORVANE_CF_CONSTANT(kSecOIDX509V1ValidityNotAfter, "2.5.4.x509.validity.notAfter");
SORVANE_CF_CONSTANT(kSecOIDCommonName, "2.5.4.3");
SORVANE_CF_CONSTANT(kSecPropertyKeyType, "type");
SORVANE_CF_CONSTANT(kSecPropertyKeyLabel, "label");
SORVANE_CF_CONSTANT(kSecPropertyKeyValue, "value");
SORVANE_CF_CONSTANT(kSecPropertyTypeDate, "date");
SORVANE_CF_CONSTANT(kSecPropertyTypeString, "string");

// The object's kind doubles as its type identifier, the same value that Equals and CertificateOf
// compare against.
CFTypeID SecCertificateGetTypeID(void) {
    return kCFKindCertificate;
}

// The input bytes are kept beside the parsed form, so SecCertificateCopyData returns exactly what
// was passed in, not a re-encoding. Data that does not parse gives null.
SecCertificateRef SecCertificateCreateWithData(CFAllocatorRef, CFDataRef data) {
    const QByteArray der = DataOf(data);
    X509Ptr parsed = ParseDer(der);
    if (!parsed) {
        return nullptr;
    }
    return new SorvaneSecCertificate(std::move(parsed), der);
}

CFDataRef SecCertificateCopyData(SecCertificateRef certificate) {
    auto* object = CertificateOf(certificate);
    return object ? MakeData(object->der) : nullptr;
}

OSStatus SecCertificateCopyCommonName(SecCertificateRef certificate, CFStringRef* commonName) {
    auto* object = CertificateOf(certificate);
    if (object == nullptr || commonName == nullptr) {
        return errSecParam;
    }
    *commonName = nullptr;
    // The name belongs to the certificate and must not be freed.
    X509_NAME* name = Sorvane::Standin::X509_get_subject_name(object->x509.get());
    // Looking up the index first separates a subject without a common name, which is an error,
    // from one whose common name is empty.
    if (Sorvane::Standin::X509_NAME_get_index_by_NID(name, NID_commonName, -1) < 0) {
        return errSecNoSuchAttr;
    }
    *commonName = MakeString(CommonNameOf(object->x509.get()));
    return errSecSuccess;
}

CFDataRef SecCertificateCopySerialNumberData(SecCertificateRef certificate, CFErrorRef* error) {
    if (error) {
        *error = nullptr;
    }
    auto* object = CertificateOf(certificate);
    if (object == nullptr) {
        if (error) {
            *error = new SorvaneCFError(errSecParam);
        }
        return nullptr;
    }
    // The get0 call lends the serial number, so only the encoded buffer below has to be freed.
    const ASN1_INTEGER* serial = Sorvane::Standin::X509_get0_serialNumber(object->x509.get());
    unsigned char* buffer = nullptr;
    const int length =
        Sorvane::Standin::i2d_ASN1_INTEGER(const_cast<ASN1_INTEGER*>(serial), &buffer);
    if (length <= 0) {
        // A failed encoding gives empty data and leaves error null; the error object is made only
        // when the reference is not a certificate.
        return MakeData(QByteArray());
    }
    QByteArray tlv(reinterpret_cast<const char*>(buffer), length);
    Sorvane::Standin::CRYPTO_free(buffer, OPENSSL_FILE, OPENSSL_LINE);
    // Only the integer's content is returned, including the zero byte DER puts before a high bit:
    // serial 0x80 is encoded as 02 02 00 80 and gives 00 80.
    return MakeData(ContentOf(tlv));
}

// Issuer and subject both go through NameDer, so the two results can be compared byte for byte to
// match a certificate with its issuer.
CFDataRef SecCertificateCopyNormalizedIssuerSequence(SecCertificateRef certificate) {
    auto* object = CertificateOf(certificate);
    return object ? MakeData(NameDer(Sorvane::Standin::X509_get_issuer_name(object->x509.get())))
                  : nullptr;
}

CFDataRef SecCertificateCopyNormalizedSubjectSequence(SecCertificateRef certificate) {
    auto* object = CertificateOf(certificate);
    return object ? MakeData(NameDer(Sorvane::Standin::X509_get_subject_name(object->x509.get())))
                  : nullptr;
}

// Only the two validity dates can appear in the result; other requested keys add no entry. A valid
// certificate therefore gives a dictionary that may be empty but is not null, and the caller must
// release it.
CFDictionaryRef SecCertificateCopyValues(SecCertificateRef certificate, CFArrayRef keys,
                                         CFErrorRef* error) {
    if (error) {
        *error = nullptr;
    }
    auto* object = CertificateOf(certificate);
    if (object == nullptr) {
        if (error) {
            *error = new SorvaneCFError(errSecParam);
        }
        return nullptr;
    }
    CFMutableDictionaryRef values = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // A null key list asks for everything. Keys are compared with CFEqual, so a string with the
    // same text matches even if it is not the constant itself.
    auto wanted = [keys](CFStringRef key) {
        if (keys == nullptr) {
            return true;
        }
        for (CFIndex i = 0; i < CFArrayGetCount(keys); ++i) {
            if (CFEqual(CFArrayGetValueAtIndex(keys, i), key)) {
                return true;
            }
        }
        return false;
    };
    // The time pointers are borrowed from the certificate and are used only within this call.
    const struct {
        CFStringRef key;
        const char* label;
        const ASN1_TIME* time;
    } dates[] = {
        {kSecOIDX509V1ValidityNotBefore, "Not Valid Before",
         Sorvane::Standin::X509_get0_notBefore(object->x509.get())},
        {kSecOIDX509V1ValidityNotAfter, "Not Valid After",
         Sorvane::Standin::X509_get0_notAfter(object->x509.get())},
    };
    for (const auto& date : dates) {
        double at = 0;
        // A date that is not wanted or cannot be converted is left out, without failing the call.
        if (wanted(date.key) && AbsoluteTimeOf(date.time, &at)) {
            CFDictionaryRef property = DateProperty(date.label, at);
            CFDictionarySetValue(values, date.key, property);
            // The values dictionary has retained the property, so this drops only the local
            // reference.
            CFRelease(property);
        }
    }
    return values;
}

}  // extern "C"
