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
    // The creation status; from its second call on a failed request is made anew.
    static OSStatus getAdminRightsStatus();

    // Runs `tool` (an absolute macOS path) with `arguments` under the authorization, each
    // argument passed whole. A launch error is logged at ERROR as prefix + "Authorization error: "
    // + status; the tool's output, read to its end, at TRACE as (outputPrefix, or prefix when
    // empty) + outputWord + output. True when the tool was launched: its exit code is not
    // available, so a tool that starts and then fails still counts as run.
    static bool RunWithAdminRights(const std::string& tool,
                                   const std::vector<std::string>& arguments,
                                   std::string_view prefix, std::string_view outputWord,
                                   std::string_view outputPrefix = {});

private:
    AuthorizationRef ref_ = nullptr;
    OSStatus status_ = 0;
};

}  // namespace Sorvane::Platform
