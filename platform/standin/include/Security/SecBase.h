// Stand-in for the Security framework's common types and status codes.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SorvaneSecCertificate* SecCertificateRef;
typedef struct SorvaneSecKeychain* SecKeychainRef;

enum {
    errSecSuccess = 0,
    errSecParam = -50,
    errSecAllocate = -108,
    errSecNoSuchKeychain = -25294,
    errSecInvalidKeychain = -25295,
    errSecNoSuchAttr = -25303,
    errSecItemNotFound = -25300,
    errSecInvalidTrustSettings = -25262,
    errSecDecode = -26275,
};

#ifdef __cplusplus
}
#endif
