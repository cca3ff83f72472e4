#pragma once

#include <Security/Authorization.h>

#include <string>
#include <string_view>
#include <vector>

namespace Sorvane::Platform {

// The one administrator authorization of the process ("system.privilege.admin"). It is made on
// first use, which is when macOS asks the user; every privileged tool of the run then shares it.
// The granted right lasts as macOS keeps it (5 minutes on 10.15-14): a privileged tool started
// after that is asked for again by Authorization Services itself, and a refusal then fails that
// tool's launch.
class Authorization {
public:
    Authorization();
    ~Authorization();

    Authorization(const Authorization&) = delete;
    Authorization& operator=(const Authorization&) = delete;

    static Authorization& getInstance();
    // The reference as it stands; never asks again (null after a refused request).
    static AuthorizationRef getAdminRightsRef();
    // The creation status; a refused or cancelled request is made anew at most once per
    // configuration (see below).
    static OSStatus getAdminRightsStatus();
    // A configuration the user started begins: a refused or cancelled request is made anew at
    // its first privileged step, and not again within it.
    static void ConfigurationStarted();

    // Runs `tool` as the superuser (RunPrivileged in privileged_run.h, with its log lines), each
    // argument passed whole; a refusal is also logged at WARN in words. After a right that
    // expired was asked for again and refused, the configuration's later privileged steps fail
    // without a new question, with the same ERROR line. True only when the tool ran and exited
    // with 0 within the time limit.
    static bool RunWithAdminRights(const std::string& tool,
                                   const std::vector<std::string>& arguments,
                                   std::string_view prefix, std::string_view outputWord,
                                   std::string_view outputPrefix = {});

private:
    static void AskAgainForConfiguration();

    AuthorizationRef ref_ = nullptr;
    OSStatus status_ = 0;
};

}  // namespace Sorvane::Platform
