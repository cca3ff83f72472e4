// Stand-in for the keychain item query, for certificates only.
#pragma once

#include <Security/SecBase.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const CFStringRef kSecClass;
extern const CFStringRef kSecClassCertificate;
extern const CFStringRef kSecReturnRef;
extern const CFStringRef kSecReturnData;
extern const CFStringRef kSecMatchSearchList;
extern const CFStringRef kSecMatchLimit;
extern const CFStringRef kSecMatchLimitAll;
extern const CFStringRef kSecMatchLimitOne;
extern const CFStringRef kSecAttrCanVerify;

// Certificates of the keychains of kSecMatchSearchList (the simulated Mac's System keychain
// when absent), in keychain order. With kSecMatchLimitAll the result is a CFArray, else the
// first match. errSecItemNotFound when nothing matches.
OSStatus SecItemCopyMatching(CFDictionaryRef query, CFTypeRef* result);

#ifdef __cplusplus
}
#endif
