#pragma once

#include <Security/Authorization.h>

#include <string>
#include <string_view>
#include <vector>

namespace Sorvane::Platform {

// One tool run as the superuser under an authorization.
struct PrivilegedRun {
    // Authorization Services' status of the launch; 0 when the run script was started.
    OSStatus status = errAuthorizationSuccess;
    // The tool ran and exited with 0 within the time limit.
    bool succeeded = false;
};

// Runs `tool` (an absolute macOS path) with `arguments`, each passed whole, through the Mac's
// `/bin/sh -p` with a fixed script. The script first reads the run's secret token from the pipe
// (it is never on a command line), then runs the tool with the rest of the pipe (at end of
// file) as its standard input and the pipe as its output, standard error joined, and reports
// the tool's pid and end on lines that begin with the token. Root's watchdog in the script ends
// a tool past the limit (SIGTERM, SIGKILL 5 s later); the program itself signals nothing.
// A launch error is logged at ERROR as prefix + "Authorization error: " + status; the tool's
// output at TRACE as (outputPrefix, or prefix when empty) + outputWord + output, its first and
// last 64 KiB when longer; a failed or overdue tool at ERROR.
PrivilegedRun RunPrivileged(AuthorizationRef ref, const std::string& tool,
                            const std::vector<std::string>& arguments, std::string_view prefix,
                            std::string_view outputWord, std::string_view outputPrefix);

// How long a privileged tool may run, in milliseconds (a build setting).
int PrivilegedToolLimitMs();

}  // namespace Sorvane::Platform
