#include "platform/macos/authorization.h"

#include <atomic>
#include <new>

#include "core/logger.h"
#include "platform/macos/privileged_run.h"

namespace Sorvane::Platform {

namespace {

constexpr char kAdminRight[] = "system.privilege.admin";

// A failed request is asked again once per configuration, at its first privileged step.
std::atomic<bool> mayAskAgain{false};
// A right that expired and was then refused: the configuration's later steps fail without a
// new question.
std::atomic<OSStatus> refusedAgain{errAuthorizationSuccess};
int requests = 0;

void Log(const std::string& text, Core::Logger::Level level) {
    Core::Logger::Log(text, level, true);
}

std::string RefusalInWords(OSStatus status) {
    if (status == errAuthorizationCanceled) {
        return "the user cancelled the administrator password request";
    }
    if (status == errAuthorizationDenied) {
        return "the administrator password request was refused";
    }
    return "the administrator password request failed";
}

}  // namespace

Authorization::Authorization() {
    AuthorizationItem right = {kAdminRight, 0, nullptr, 0};
    AuthorizationRights rights = {1, &right};
    const AuthorizationFlags flags =
        kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights;
    AuthorizationRef ref = nullptr;
    ++requests;
    status_ = AuthorizationCreate(&rights, kAuthorizationEmptyEnvironment, flags, &ref);
    if (status_ != errAuthorizationSuccess) {
        Log("Authorization: Couldn't Authenticate: " + std::to_string(status_),
            Core::Logger::Level::kTrace);
        Log("Authorization: " + RefusalInWords(status_) + ", status " + std::to_string(status_),
            Core::Logger::Level::kWarn);
        return;
    }
    ref_ = ref;
}

Authorization::~Authorization() {
    if (status_ == errAuthorizationSuccess) {
        AuthorizationFree(ref_, kAuthorizationFlagDestroyRights);
    }
}

Authorization& Authorization::getInstance() {
    static Authorization auth;
    return auth;
}

AuthorizationRef Authorization::getAdminRightsRef() {
    return getInstance().ref_;
}

void Authorization::ConfigurationStarted() {
    mayAskAgain = true;
    refusedAgain = errAuthorizationSuccess;
}

void Authorization::AskAgainForConfiguration() {
    if (!mayAskAgain) {
        return;
    }
    mayAskAgain = false;
    const int before = requests;
    Authorization& auth = getInstance();
    if (requests == before && auth.status_ != errAuthorizationSuccess) {
        auth.~Authorization();
        new (&auth) Authorization();
    }
}

OSStatus Authorization::getAdminRightsStatus() {
    AskAgainForConfiguration();
    return getInstance().status_;
}

bool Authorization::RunWithAdminRights(const std::string& tool,
                                       const std::vector<std::string>& arguments,
                                       std::string_view prefix, std::string_view outputWord,
                                       std::string_view outputPrefix) {
    AskAgainForConfiguration();
    if (const OSStatus refused = refusedAgain; refused != errAuthorizationSuccess) {
        Log(std::string(prefix) + "Authorization error: " + std::to_string(refused),
            Core::Logger::Level::kError);
        return false;
    }
    const PrivilegedRun run =
        RunPrivileged(getAdminRightsRef(), tool, arguments, prefix, outputWord, outputPrefix);
    if (run.status == errAuthorizationCanceled || run.status == errAuthorizationDenied) {
        // An expired right was asked for again and refused.
        refusedAgain = run.status;
        Log("Authorization: " + RefusalInWords(run.status) + ", status " +
                std::to_string(run.status),
            Core::Logger::Level::kWarn);
    }
    return run.succeeded;
}

}  // namespace Sorvane::Platform
