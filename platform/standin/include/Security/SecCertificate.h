// Stand-in for the Security framework's certificate calls; certificates are parsed with OpenSSL.
#pragma once

#include <Security/SecBase.h>
#include <Security/SecCertificateOIDs.h>

#ifdef __cplusplus
extern "C" {
#endif

CFTypeID SecCertificateGetTypeID(void);
// Null when the bytes are not exactly one DER-encoded X.509 certificate.
SecCertificateRef SecCertificateCreateWithData(CFAllocatorRef allocator, CFDataRef data);
CFDataRef SecCertificateCopyData(SecCertificateRef certificate);
// errSecNoSuchAttr (and a null name) when the subject has no common name.
OSStatus SecCertificateCopyCommonName(SecCertificateRef certificate, CFStringRef* commonName);
// The content bytes of the serial number's DER INTEGER, a leading 0x00 kept.
CFDataRef SecCertificateCopySerialNumberData(SecCertificateRef certificate, CFErrorRef* error);
// The DER encoding of the issuer's and the subject's distinguished names.
CFDataRef SecCertificateCopyNormalizedIssuerSequence(SecCertificateRef certificate);
CFDataRef SecCertificateCopyNormalizedSubjectSequence(SecCertificateRef certificate);

// The keys of each property's dictionary from SecCertificateCopyValues.
extern const CFStringRef kSecPropertyKeyType;
extern const CFStringRef kSecPropertyKeyLabel;
extern const CFStringRef kSecPropertyKeyValue;
extern const CFStringRef kSecPropertyTypeDate;
extern const CFStringRef kSecPropertyTypeString;

// Maps each known key of `keys` (every known key when `keys` is null) to a dictionary with
// kSecPropertyKeyType, kSecPropertyKeyLabel and kSecPropertyKeyValue; validity dates are
// CFNumbers holding absolute time.
CFDictionaryRef SecCertificateCopyValues(SecCertificateRef certificate, CFArrayRef keys,
                                         CFErrorRef* error);

#ifdef __cplusplus
}
#endif
