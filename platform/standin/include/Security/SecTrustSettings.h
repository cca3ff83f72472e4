// Stand-in for the trust settings of certificates: the reading call only.
#pragma once

#include <stdint.h>

#include <Security/SecBase.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t SecTrustSettingsDomain;
enum {
    kSecTrustSettingsDomainUser = 0,
    kSecTrustSettingsDomainAdmin = 1,
    kSecTrustSettingsDomainSystem = 2,
};

typedef uint32_t SecTrustSettingsResult;
enum {
    kSecTrustSettingsResultInvalid = 0,
    kSecTrustSettingsResultTrustRoot = 1,
    kSecTrustSettingsResultTrustAsRoot = 2,
    kSecTrustSettingsResultDeny = 3,
    kSecTrustSettingsResultUnspecified = 4,
};

// Key of a usage-constraints dictionary: a CFNumber holding a SecTrustSettingsResult. A
// dictionary without it counts as kSecTrustSettingsResultTrustRoot.
#define kSecTrustSettingsResult CFSTR("kSecTrustSettingsResult")

// The trust settings of the certificate in the domain, as an array of usage-constraints
// dictionaries (retained for the caller). An empty array means "always trust as a root".
// errSecItemNotFound and null when the domain holds no settings for the certificate; the
// system domain holds none here.
OSStatus SecTrustSettingsCopyTrustSettings(SecCertificateRef certRef, SecTrustSettingsDomain domain,
                                           CFArrayRef* trustSettings);

#ifdef __cplusplus
}
#endif
