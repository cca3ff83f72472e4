// Stand-in for the Launch Services subset of CoreServices: handlers of a URL scheme are the
// application bundles of the simulated Mac's Applications folder that declare the scheme.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef UInt32 LSRolesMask;
enum {
    kLSRolesNone = 0x00000001,
    kLSRolesViewer = 0x00000002,
    kLSRolesEditor = 0x00000004,
    kLSRolesShell = 0x00000008,
    kLSRolesAll = 0xFFFFFFFFu,
};

enum {
    kLSUnknownErr = -10810,
    kLSApplicationNotFoundErr = -10814,
};

// File URLs of the bundles handling the URL's scheme, in registration order; null when none
// does or when the query is made to fail.
CFArrayRef LSCopyApplicationURLsForURL(CFURLRef url, LSRolesMask roles);
// The bundle's CFBundleDisplayName, else its CFBundleName, else its folder name.
OSStatus LSCopyDisplayNameForURL(CFURLRef url, CFStringRef* displayName);

#ifdef __cplusplus
}
#endif
