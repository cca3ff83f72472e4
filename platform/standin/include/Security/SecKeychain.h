// Stand-in for opening a keychain file of the simulated Mac.
#pragma once

#include <Security/SecBase.h>

#ifdef __cplusplus
extern "C" {
#endif

CFTypeID SecKeychainGetTypeID(void);
// errSecNoSuchKeychain when the file does not exist, errSecInvalidKeychain when it is no
// keychain; the file is read again by every query.
OSStatus SecKeychainOpen(const char* path, SecKeychainRef* keychain);

#ifdef __cplusplus
}
#endif
