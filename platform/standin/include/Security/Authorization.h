// Stand-in for Authorization Services. The administrator "dialog" is scripted by the simulated
// Mac's answers file and every request and launch is recorded (see platform/standin/README.md).
#pragma once

#include <stdio.h>

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const struct SorvaneAuthorization* AuthorizationRef;
typedef UInt32 AuthorizationFlags;
typedef const char* AuthorizationString;

enum {
    kAuthorizationFlagDefaults = 0,
    kAuthorizationFlagInteractionAllowed = 1 << 0,
    kAuthorizationFlagExtendRights = 1 << 1,
    kAuthorizationFlagPartialRights = 1 << 2,
    kAuthorizationFlagDestroyRights = 1 << 3,
    kAuthorizationFlagPreAuthorize = 1 << 4,
};

enum {
    errAuthorizationSuccess = 0,
    errAuthorizationInvalidSet = -60001,
    errAuthorizationInvalidRef = -60002,
    errAuthorizationInvalidPointer = -60004,
    errAuthorizationDenied = -60005,
    errAuthorizationCanceled = -60006,
    errAuthorizationInteractionNotAllowed = -60007,
    errAuthorizationInternal = -60008,
    errAuthorizationToolExecuteFailure = -60031,
    errAuthorizationToolEnvironmentError = -60032,
};

typedef struct {
    AuthorizationString name;
    size_t valueLength;
    void* value;
    UInt32 flags;
} AuthorizationItem;

typedef struct {
    UInt32 count;
    AuthorizationItem* items;
} AuthorizationItemSet;

typedef AuthorizationItemSet AuthorizationRights;
typedef AuthorizationItemSet AuthorizationEnvironment;

#define kAuthorizationEmptyEnvironment ((const AuthorizationEnvironment*)0)

// Rights are asked for with kAuthorizationFlagExtendRights; the next scripted answer decides:
// grant gives 0 and a reference, deny errAuthorizationDenied, cancel errAuthorizationCanceled.
OSStatus AuthorizationCreate(const AuthorizationRights* rights,
                             const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                             AuthorizationRef* authorization);
OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags);

// Starts the tool (an absolute path inside the simulated Mac) with the arguments (ending in a
// null entry), as a Mac does: through a trampoline child of the caller that is never waited for,
// so the tool is not the caller's child and its exit status is not handed out.
// `communicationsPipe`, when not null, receives one stream that is the tool's standard input
// and standard output (its standard error stays the caller's). A right granted longer ago than
// the simulated Mac's credential time is asked for again first.
OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags options, char* const* arguments,
                                            FILE** communicationsPipe);

#ifdef __cplusplus
}
#endif
