#include "platform/macos/authorization.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/logger.h"
#include "core/package.h"
#include "platform/macos/mac_path.h"

namespace Sorvane::Platform {

namespace {

constexpr char kAdminRight[] = "system.privilege.admin";

#ifndef SORVANE_PRIVILEGED_TOOL_LIMIT_MINUTES
#define SORVANE_PRIVILEGED_TOOL_LIMIT_MINUTES 15
#endif

// Once the engine reports configurations, a failed request is asked again once per
// configuration, at its first privileged step.
std::atomic<bool> configurationsReported{false};
std::atomic<bool> mayAskAgain{false};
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

// Reads the pipe to its end or until the deadline; false when the deadline came first.
bool ReadUntilEnd(FILE* pipe, const QElapsedTimer& clock, qint64 limitMs, QByteArray* text) {
    const int fd = fileno(pipe);
    char buffer[4096];
    for (;;) {
        const qint64 left = limitMs - clock.elapsed();
        if (left <= 0) {
            return false;
        }
        pollfd wanted = {fd, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, static_cast<int>(qMin<qint64>(left, 1000)));
        if (ready < 0 && errno != EINTR) {
            return true;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return true;
        }
        text->append(buffer, static_cast<int>(got));
    }
}

// The privileged tool is a child of this process with no pid handed out, so the child that
// ends is collected; the worker runs one tool at a time.
enum class Reaped { kExited, kNoChild, kTimedOut };

Reaped CollectChild(const QElapsedTimer& clock, qint64 limitMs, int* status) {
    for (;;) {
        const pid_t pid = ::waitpid(-1, status, WNOHANG);
        if (pid > 0) {
            return Reaped::kExited;
        }
        if (pid < 0 && errno != EINTR) {
            return Reaped::kNoChild;
        }
        if (clock.elapsed() >= limitMs) {
            return Reaped::kTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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
    configurationsReported = true;
    mayAskAgain = true;
}

void Authorization::AskAgainForConfiguration() {
    if (!configurationsReported || !mayAskAgain) {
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

int Authorization::ToolTimeLimitMs() {
#ifndef __APPLE__
    // Tests shorten the limit; a Mac build reads no environment for it.
    bool ok = false;
    const int override = qEnvironmentVariableIntValue("SORVANE_PRIVILEGED_TOOL_LIMIT_MS", &ok);
    if (ok && override > 0) {
        return override;
    }
#endif
    return SORVANE_PRIVILEGED_TOOL_LIMIT_MINUTES * 60 * 1000;
}

OSStatus Authorization::getAdminRightsStatus() {
    static bool isFirstCall = true;
    if (configurationsReported) {
        AskAgainForConfiguration();
        isFirstCall = false;
        return getInstance().status_;
    }
    Authorization& auth = getInstance();
    if (auth.status_ != errAuthorizationSuccess && !isFirstCall) {
        // Ask the user again in place; the failed instance holds nothing to free.
        auth.~Authorization();
        new (&auth) Authorization();
    }
    isFirstCall = false;
    return auth.status_;
}

bool Authorization::RunWithAdminRights(const std::string& tool,
                                       const std::vector<std::string>& arguments,
                                       std::string_view prefix, std::string_view outputWord,
                                       std::string_view outputPrefix) {
    AskAgainForConfiguration();
    AuthorizationRef ref = getAdminRightsRef();

    std::vector<std::string> owned(arguments);
    std::vector<char*> argv;
    argv.reserve(owned.size() + 1);
    for (std::string& argument : owned) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const std::string toolPath = MacPath(QString::fromStdString(tool)).toStdString();
    FILE* pipe = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const OSStatus status = AuthorizationExecuteWithPrivileges(
        ref, toolPath.c_str(), kAuthorizationFlagDefaults, argv.data(), &pipe);
#pragma GCC diagnostic pop
    if (status != errAuthorizationSuccess) {
        Log(std::string(prefix) + "Authorization error: " + std::to_string(status),
            Core::Logger::Level::kError);
    }
    const qint64 limitMs = ToolTimeLimitMs();
    QElapsedTimer clock;
    clock.start();
    bool ended = true;
    if (pipe != nullptr) {
        QByteArray text;
        // Waits until the tool closes its output, normally when it ends.
        ended = ReadUntilEnd(pipe, clock, limitMs, &text);
        Log(std::string(outputPrefix.empty() ? prefix : outputPrefix) + std::string(outputWord) +
                text.toStdString(),
            Core::Logger::Level::kTrace);
        // Closing the pipe ends a tool that still talks through it.
        fclose(pipe);
    }
    if (status != errAuthorizationSuccess) {
        return false;
    }
    const std::string name = std::string(prefix) + "tool " + tool;
    int exit = 0;
    // A tool past its limit gets a moment to end once its pipe is closed.
    const Reaped reaped = CollectChild(clock, ended ? limitMs : clock.elapsed() + 2000, &exit);
    if (!ended || reaped == Reaped::kTimedOut) {
        Log(name + " did not finish within the time limit of " + std::to_string(limitMs) +
                " ms and was ended",
            Core::Logger::Level::kError);
        return false;
    }
    if (reaped == Reaped::kNoChild) {
        Log(name + " left no exit status", Core::Logger::Level::kError);
        return false;
    }
    if (WIFSIGNALED(exit)) {
        Log(name + " was ended by signal " + std::to_string(WTERMSIG(exit)),
            Core::Logger::Level::kError);
        return false;
    }
    if (!WIFEXITED(exit) || WEXITSTATUS(exit) != 0) {
        Log(name + " exited with status " + std::to_string(WEXITSTATUS(exit)),
            Core::Logger::Level::kError);
        return false;
    }
    return true;
}

}  // namespace Sorvane::Platform

namespace Sorvane::Core {

void Package::ConfigurationStarts() {
    Platform::Authorization::ConfigurationStarted();
}

}  // namespace Sorvane::Core
