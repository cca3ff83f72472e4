// Stand-in for the certificate property keys of SecCertificateCopyValues.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const CFStringRef kSecOIDX509V1ValidityNotBefore;
extern const CFStringRef kSecOIDX509V1ValidityNotAfter;
extern const CFStringRef kSecOIDCommonName;

#ifdef __cplusplus
}
#endif
