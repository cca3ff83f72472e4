// Authorization Services of the stand-in: scripted answers instead of a dialog, privileged
// launches of tools that lie inside the simulated Mac, everything recorded.
#include <Security/Authorization.h>
#include <Security/AuthorizationTags.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/standin/authorization_record.h"
#include "platform/standin/sysroot.h"

// Decides requests for rights from a script and runs approved tools as child processes.
// AuthorizationCreate hands out a SorvaneAuthorization holding the sysroot, the rights and whether
// they were granted; AuthorizationExecuteWithPrivileges checks these before Spawn forks the tool,
// and AuthorizationFree deletes the object. A reference must therefore come from
// AuthorizationCreate and must not be used after AuthorizationFree. Refused and failed launches
// are recorded as well as successful ones, under the sysroot kept in the reference.
extern char** environ;

using namespace Sorvane::Standin;

struct SorvaneAuthorization {
    QString root;
    QStringList rights;
    bool granted = false;
    // When the right was last granted; it lasts the simulated Mac's credential time.
    mutable QElapsedTimer grantedAt;
};

namespace {

// Compares the whole word including its case: "grant" gives 0, but "Grant" gives
// errAuthorizationInternal, so a misspelt script is not mistaken for a denial.
OSStatus StatusOfAnswer(const QString& answer) {
    if (answer == QLatin1String("grant")) {
        return errAuthorizationSuccess;
    }
    if (answer == QLatin1String("deny")) {
        return errAuthorizationDenied;
    }
    if (answer == QLatin1String("cancel")) {
        return errAuthorizationCanceled;
    }
    return errAuthorizationInternal;
}

// Also called for refused launches, so the tool and the arguments may be null. The root can be
// empty when the caller passed no reference; there is then no Mac to record for.
void RecordLaunch(const QString& root, const char* tool, char* const* arguments, OSStatus status) {
    if (root.isEmpty()) {
        return;
    }
    AuthorizationEvent event;
    event.event = QStringLiteral("launch");
    event.tool = tool ? QFile::decodeName(tool) : QString();
    for (char* const* a = arguments; a && *a; ++a) {
        event.arguments << QString::fromUtf8(*a);
    }
    event.status = status;
    RecordAuthorizationEvent(root, event);
}

// The path is tested as it stands and is not joined to the root, so the caller passes the full
// path of a file that already lies inside the root.
bool IsRunnableTool(const QString& root, const char* tool) {
    const QString path = QFile::decodeName(tool);
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile() && info.isExecutable() && IsInside(root, path);
}

// How long a granted right lasts in this simulated Mac, in milliseconds.
qint64 CredentialLifetimeMs(const QString& root) {
    QFile file(InSysroot(root, kCredentialTimeoutFile));
    if (file.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const double seconds = QString::fromUtf8(file.readAll()).trimmed().toDouble(&ok);
        if (ok && seconds >= 0) {
            return static_cast<qint64>(seconds * 1000);
        }
    }
    return 300 * 1000;
}

// The scripted dialog: records the request and gives its status.
OSStatus Ask(const QString& root, const QStringList& rights, AuthorizationFlags flags) {
    AuthorizationEvent event;
    event.event = QStringLiteral("request");
    event.flags = flags;
    event.rights = rights;
    if ((flags & kAuthorizationFlagInteractionAllowed) == 0) {
        event.status = errAuthorizationInteractionNotAllowed;
    } else {
        event.answer = TakeAnswer(root);
        event.status = StatusOfAnswer(event.answer);
    }
    RecordAuthorizationEvent(root, event);
    return event.status;
}

void WriteStatus(int fd, OSStatus status) {
    (void)!::write(fd, &status, sizeof status);
}

// Forks and executes the set-uid trampoline of the simulated Mac, as a Mac does, and never
// waits for it. A refusal (`refusal` not 0) or a trampoline that refuses or cannot execute the
// tool is reported on the notify pipe and the child exits, left for the caller to collect;
// otherwise the trampoline becomes the tool, the caller's child, with the communications socket
// as standard input and output. `*comm` gets the caller's end of the socket.
OSStatus Trampoline(OSStatus refusal, const char* tool, char* const* arguments, const QString& root,
                    int* comm) {
    const std::string trampoline =
        QFile::encodeName(InSysroot(root, kTrampolineFile)).toStdString();
    std::vector<std::string> strings{trampoline, std::string(), tool ? tool : ""};
    for (char* const* a = arguments; a && *a; ++a) {
        strings.emplace_back(*a);
    }
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind(std::string(kSysrootVariable) + "=", 0) != 0) {
            environment.push_back(entry);
        }
    }
    environment.push_back(std::string(kSysrootVariable) + "=" +
                          QFile::encodeName(root).toStdString());

    int sockets[2];
    int notify[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return errAuthorizationToolExecuteFailure;
    }
    if (::pipe2(notify, O_CLOEXEC) != 0) {
        ::close(sockets[0]);
        ::close(sockets[1]);
        return errAuthorizationToolExecuteFailure;
    }
    // The trampoline learns the notify pipe by its number; the child keeps it across exec.
    strings[1] = std::to_string(notify[1]);
    std::vector<char*> argv;
    for (auto& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& s : environment) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (refusal != errAuthorizationSuccess) {
            WriteStatus(notify[1], refusal);
            ::_exit(1);
        }
        ::fcntl(notify[1], F_SETFD, 0);
        ::dup2(sockets[1], 0);
        ::dup2(sockets[1], 1);
        ::execve(argv[0], argv.data(), envp.data());
        WriteStatus(notify[1], errAuthorizationToolExecuteFailure);
        ::_exit(127);
    }
    ::close(sockets[1]);
    ::close(notify[1]);
    if (child < 0) {
        ::close(sockets[0]);
        ::close(notify[0]);
        return errAuthorizationToolExecuteFailure;
    }
    // End of file: the tool was executed in the trampoline's place.
    OSStatus status = errAuthorizationSuccess;
    ssize_t got = 0;
    do {
        got = ::read(notify[0], &status, sizeof status);
    } while (got < 0 && errno == EINTR);
    ::close(notify[0]);
    if (got != 0) {
        ::close(sockets[0]);
        return got == sizeof status ? status : errAuthorizationInternal;
    }
    *comm = sockets[0];
    return errAuthorizationSuccess;
}

}  // namespace

extern "C" {

OSStatus AuthorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment*,
                             AuthorizationFlags flags, AuthorizationRef* authorization) {
    if (authorization == nullptr) {
        return errAuthorizationInvalidPointer;
    }
    *authorization = nullptr;
    const QString root = SysrootFromEnvironment();
    if (root.isEmpty()) {
        return errAuthorizationInternal;
    }
    auto* created = new SorvaneAuthorization{root, {}, false, {}};
    const bool asks =
        rights != nullptr && rights->count > 0 && (flags & kAuthorizationFlagExtendRights) != 0;
    if (!asks) {
        *authorization = created;
        return errAuthorizationSuccess;
    }
    QStringList wanted;
    for (UInt32 i = 0; i < rights->count; ++i) {
        if (rights->items == nullptr || rights->items[i].name == nullptr) {
            delete created;
            return errAuthorizationInvalidSet;
        }
        wanted << QString::fromUtf8(rights->items[i].name);
    }
    const OSStatus status = Ask(root, wanted, flags);
    if (status != errAuthorizationSuccess) {
        delete created;
        return status;
    }
    created->rights = wanted;
    created->granted = true;
    created->grantedAt.start();
    *authorization = created;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags) {
    if (authorization == nullptr) {
        return errAuthorizationInvalidRef;
    }
    AuthorizationEvent event;
    event.event = QStringLiteral("free");
    event.flags = flags;
    // Has to come before the delete, since the root belongs to the object.
    RecordAuthorizationEvent(authorization->root, event);
    delete authorization;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags, char* const* arguments,
                                            FILE** communicationsPipe) {
    if (communicationsPipe) {
        *communicationsPipe = nullptr;
    }
    const QString root = authorization ? authorization->root : SysrootFromEnvironment();
    OSStatus status = errAuthorizationSuccess;
    if (authorization == nullptr) {
        status = errAuthorizationInvalidRef;
    } else if (pathToTool == nullptr) {
        status = errAuthorizationInvalidPointer;
    } else if (!authorization->granted ||
               !authorization->rights.contains(QStringLiteral(kAuthorizationRightExecute))) {
        status = errAuthorizationDenied;
    }
    if (authorization == nullptr || pathToTool == nullptr) {
        // Refused before anything is forked.
        RecordLaunch(root, pathToTool, arguments, status);
        return status;
    }
    if (status == errAuthorizationSuccess &&
        authorization->grantedAt.elapsed() > CredentialLifetimeMs(root)) {
        // The credential has expired: the trampoline asks again, as on a Mac.
        status = Ask(root, {QStringLiteral(kAuthorizationRightExecute)},
                     kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights);
        if (status == errAuthorizationSuccess) {
            authorization->grantedAt.start();
        }
    }
    if (status == errAuthorizationSuccess && !IsRunnableTool(root, pathToTool)) {
        status = errAuthorizationToolExecuteFailure;
    }
    int comm = -1;
    status = Trampoline(status, pathToTool, arguments, root, &comm);
    RecordLaunch(root, pathToTool, arguments, status);
    if (status != errAuthorizationSuccess) {
        return status;
    }
    if (communicationsPipe) {
        *communicationsPipe = ::fdopen(comm, "r+");
        if (*communicationsPipe == nullptr) {
            ::close(comm);
        }
    } else {
        ::close(comm);
    }
    return errAuthorizationSuccess;
}

}  // extern "C"
