// Authorization Services of the stand-in: scripted answers instead of a dialog, privileged
// launches of tools that lie inside the simulated Mac, everything recorded.
#include <Security/Authorization.h>
#include <Security/AuthorizationTags.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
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

// The root is taken once, in AuthorizationCreate, so all launches and records made through one
// reference stay with the same simulated Mac.
struct SorvaneAuthorization {
    QString root;
    QStringList rights;
    // Stays false in a reference created without asking for rights;
    // AuthorizationExecuteWithPrivileges refuses such a reference with errAuthorizationDenied.
    bool granted = false;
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

// Starts the tool as a child of the caller with its standard output on the pipe (standard error
// stays the caller's, as on a Mac); -1 when it could not be started.
pid_t Spawn(const QString& root, const char* tool, char* const* arguments, int* readEnd) {
    // The strings and pointer arrays are built before fork because allocating memory in the child
    // is not async-signal-safe. The tool's path becomes argv[0], so the arguments {"-a", null}
    // give {tool, "-a", null}.
    std::vector<std::string> strings{tool};
    for (char* const* a = arguments; a && *a; ++a) {
        strings.emplace_back(*a);
    }
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        // rfind with position 0 can match only at the start, so this tests for a "NAME=" prefix.
        // Inherited values are dropped because a second entry of the same name could hide the one
        // added below.
        if (entry.rfind(std::string(kSysrootVariable) + "=", 0) != 0 &&
            entry.rfind(std::string(kPrivilegedVariable) + "=", 0) != 0) {
            environment.push_back(entry);
        }
    }
    environment.push_back(std::string(kSysrootVariable) + "=" +
                          QFile::encodeName(root).toStdString());
    environment.push_back(std::string(kPrivilegedVariable) + "=1");
    // These pointers lead into the strings above, which must stay unchanged until execve has run.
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

    int output[2];
    // Carries errno back when execve fails. Both ends are close-on-exec, so a successful execve
    // closes the child's write end and the parent sees end of file instead.
    int failure[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        return -1;
    }
    if (::pipe2(failure, O_CLOEXEC) != 0) {
        ::close(output[0]);
        ::close(output[1]);
        return -1;
    }
    // Gives the tool an empty standard input, so it does not consume input meant for the caller.
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (devNull >= 0) {
            ::dup2(devNull, 0);
        }
        ::dup2(output[1], 1);
        ::execve(argv[0], argv.data(), envp.data());
        const int error = errno;
        (void)!::write(failure[1], &error, sizeof error);
        ::_exit(127);
    }
    if (devNull >= 0) {
        ::close(devNull);
    }
    ::close(output[1]);
    ::close(failure[1]);
    if (pid < 0) {
        ::close(output[0]);
        ::close(failure[0]);
        return -1;
    }
    int error = 0;
    // Blocks until the child's execve has succeeded or failed. The parent's own write end has to
    // be closed before this, or end of file would never arrive. Zero bytes mean that the tool
    // started; a whole int means that it did not.
    const bool execFailed = ::read(failure[0], &error, sizeof error) == sizeof error;
    ::close(failure[0]);
    // The failed child is reaped here, so the caller's later wait() does not collect its exit
    // status 127.
    if (execFailed) {
        ::waitpid(pid, nullptr, 0);
        ::close(output[0]);
        return -1;
    }
    *readEnd = output[0];
    return pid;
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
    auto* created = new SorvaneAuthorization{root, {}, false};
    const bool asks =
        rights != nullptr && rights->count > 0 && (flags & kAuthorizationFlagExtendRights) != 0;
    // The caller gets a usable reference without granted rights; no answer is used up and nothing
    // is recorded.
    if (!asks) {
        *authorization = created;
        return errAuthorizationSuccess;
    }
    AuthorizationEvent event;
    event.event = QStringLiteral("request");
    event.flags = flags;
    for (UInt32 i = 0; i < rights->count; ++i) {
        // Checked before TakeAnswer, so a malformed set uses up no scripted answer.
        if (rights->items == nullptr || rights->items[i].name == nullptr) {
            delete created;
            return errAuthorizationInvalidSet;
        }
        event.rights << QString::fromUtf8(rights->items[i].name);
    }
    // With flags 2 (extend rights only) the request is recorded as
    // errAuthorizationInteractionNotAllowed and the script is untouched; with flags 3 the next
    // answer decides.
    if ((flags & kAuthorizationFlagInteractionAllowed) == 0) {
        event.status = errAuthorizationInteractionNotAllowed;
    } else {
        event.answer = TakeAnswer(root);
        event.status = StatusOfAnswer(event.answer);
    }
    RecordAuthorizationEvent(root, event);
    if (event.status != errAuthorizationSuccess) {
        delete created;
        return event.status;
    }
    created->rights = event.rights;
    created->granted = true;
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
    // The order matters: the reference must be known to be non-null before its fields are read,
    // and the path before IsRunnableTool decodes it.
    if (authorization == nullptr) {
        status = errAuthorizationInvalidRef;
    } else if (pathToTool == nullptr) {
        status = errAuthorizationInvalidPointer;
    } else if (!authorization->granted ||
               !authorization->rights.contains(QStringLiteral(kAuthorizationRightExecute))) {
        status = errAuthorizationDenied;
    } else if (!IsRunnableTool(root, pathToTool)) {
        status = errAuthorizationToolExecuteFailure;
    }
    int readEnd = -1;
    pid_t pid = -1;
    if (status == errAuthorizationSuccess) {
        pid = Spawn(root, pathToTool, arguments, &readEnd);
        if (pid < 0) {
            status = errAuthorizationToolExecuteFailure;
        }
    }
    // Written after Spawn, so the recorded status also covers a tool that could not be started.
    RecordLaunch(root, pathToTool, arguments, status);
    if (status != errAuthorizationSuccess) {
        return status;
    }
    // As on a Mac the tool is the caller's child and no pid is handed out: the caller collects
    // its exit status with wait() once the pipe has ended.
    if (communicationsPipe) {
        *communicationsPipe = ::fdopen(readEnd, "r");
        if (*communicationsPipe == nullptr) {
            ::close(readEnd);
        }
    } else {
        ::close(readEnd);
    }
    return errAuthorizationSuccess;
}

}  // extern "C"
