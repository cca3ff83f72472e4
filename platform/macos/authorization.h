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

    // Runs `tool` (an absolute macOS path) with `arguments` under the authorization, each
    // argument passed whole, through the Mac's /bin/sh with a fixed script that reports the
    // tool's pid and exit status on the pipe. The pipe is the tool's standard input (shut at
    // once) and output, with its standard error joined. A launch error is logged at ERROR as
    // prefix + "Authorization error: " + status (a refusal also at WARN in words); the tool's
    // output at TRACE as (outputPrefix, or prefix when empty) + outputWord + output, read until
    // the tool has ended (not until every holder of the pipe has let go). A tool past the time
    // limit is sent SIGTERM, then SIGKILL; an exit status other than 0 or a tool past the limit
    // is an ERROR line and false. True only when the tool ran and exited with 0.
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
