// security_authtrampoline of the stand-in: set-uid root in the simulated Mac. Started by
// AuthorizationExecuteWithPrivileges as "trampoline NOTIFY-FD TOOL ARGUMENTS...", it keeps the
// caller's real uid and executes the tool in its own place with effective uid 0. The right was
// checked by the caller's Authorization Services against the authorization record. A failure is
// written to the notify pipe as an OSStatus; end of file on it means the tool was executed.
#include <Security/Authorization.h>

#include <QFileInfo>

#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/standin/sysroot.h"

using namespace Sorvane::Standin;

namespace {

[[noreturn]] void Refuse(int notify, OSStatus status) {
    if (notify >= 0) {
        (void)!::write(notify, &status, sizeof status);
    }
    ::_exit(1);
}

// Only the Mac's own user (who owns the stand-in's state) or root may come through: this file
// must not be a way to root for anyone else on the host.
bool IsTheMacsUser(const QString& root) {
    struct stat state {};
    const uid_t caller = ::getuid();
    return caller == 0 ||
           (::stat(QFile::encodeName(InSysroot(root, "var/db/standin")).constData(), &state) == 0 &&
            state.st_uid == caller);
}

}  // namespace

int main(int argc, char** argv) {
    const int notify = argc > 1 ? std::atoi(argv[1]) : -1;
    if (argc < 3 || notify < 0 || ::fcntl(notify, F_SETFD, FD_CLOEXEC) != 0) {
        Refuse(notify, errAuthorizationInternal);
    }
    // Set-uid root and nothing else: the simulated Mac is the one this file lies in.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString place = QLatin1Char('/') + QLatin1String(kTrampolineFile);
    const QString root = self.endsWith(place) ? self.left(self.size() - place.size()) : QString();
    if (::geteuid() != 0 || root.isEmpty() || !IsSysroot(root)) {
        Refuse(notify, errAuthorizationToolEnvironmentError);
    }
    if (!IsTheMacsUser(root)) {
        Refuse(notify, errAuthorizationDenied);
    }
    const QFileInfo tool(QFile::decodeName(argv[2]));
    if (!tool.isAbsolute() || !tool.isFile() || !IsInside(root, tool.filePath())) {
        Refuse(notify, errAuthorizationToolExecuteFailure);
    }
    // What root makes is in root's group, as a Mac's file system gives new files the group of
    // their folder (wheel); the real ids stay the caller's.
    if (::setresgid(::getgid(), 0, 0) != 0) {
        Refuse(notify, errAuthorizationToolEnvironmentError);
    }
    // As Apple's trampoline: its bash keeps the effective uid only when told so.
    ::setenv("_BASH_IMPLICIT_DASH_PEE", "-p", 1);
    ::setenv(kSysrootVariable, QFile::encodeName(root).constData(), 1);
    ::execv(argv[2], argv + 2);
    Refuse(notify, errAuthorizationToolExecuteFailure);
}
