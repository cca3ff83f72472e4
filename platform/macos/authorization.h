#pragma once

#include <Security/Authorization.h>

#include <string>
#include <string_view>
#include <vector>

namespace Sorvane::Platform {

// The one administrator authorization of the process ("system.privilege.admin"). It is made on
// first use, which is when macOS asks the user; every privileged tool of the run then shares it,
// so a user who grants the right is asked once per run.
class Authorization {
public:
    Authorization();
    ~Authorization();

    Authorization(const Authorization&) = delete;
    Authorization& operator=(const Authorization&) = delete;

    static Authorization& getInstance();
    // The reference as it stands; never asks again (null after a refused request).
    static AuthorizationRef getAdminRightsRef();
    // The creation status; from its second call on a failed request is made anew (once a
    // configuration was reported started: at most once per configuration, see below).
    static OSStatus getAdminRightsStatus();
    // A configuration the user started begins: a refused or cancelled request is made anew at
    // its first privileged step, and not again within it.
    static void ConfigurationStarted();

    // Runs `tool` (an absolute macOS path) with `arguments` under the authorization, each
    // argument passed whole. A launch error is logged at ERROR as prefix + "Authorization error: "
    // + status; the tool's output, read to its end, at TRACE as (outputPrefix, or prefix when
    // empty) + outputWord + output. The tool is a child of this process and is waited for; an
    // exit status other than 0, or a tool still running after the time limit (it is then
    // ended), is an ERROR line and false. True only when the tool ran and exited with 0.
    static bool RunWithAdminRights(const std::string& tool,
                                   const std::vector<std::string>& arguments,
                                   std::string_view prefix, std::string_view outputWord,
                                   std::string_view outputPrefix = {});

    // How long a privileged tool may run, in milliseconds (a build setting).
    static int ToolTimeLimitMs();

private:
    static void AskAgainForConfiguration();

    AuthorizationRef ref_ = nullptr;
    OSStatus status_ = 0;
};

}  // namespace Sorvane::Platform
