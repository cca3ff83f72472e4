#include "platform/macos/authorization.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>
#include <set>
#include <thread>

#include <libproc.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/logger.h"
#include "platform/macos/mac_path.h"

namespace Sorvane::Platform {

namespace {

constexpr char kAdminRight[] = "system.privilege.admin";

#ifndef SORVANE_PRIVILEGED_TOOL_LIMIT_MINUTES
#define SORVANE_PRIVILEGED_TOOL_LIMIT_MINUTES 15
#endif

// A failed request is asked again once per configuration, at its first privileged step.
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

// Runs the tool as a background job so that its pid is known, with standard error joined to the
// output and the pipe as its standard input; then reports how it exited. Each report line starts
// with the run's own token, so a tool's output can never be taken for one. The tool and its
// arguments are positional parameters, never shell text.
constexpr char kRunScript[] =
    "t=$1; shift; exec 3<&0; \"$@\" <&3 3<&- 2>&1 & p=$!; exec 3<&-; "
    "echo \"$t pid $p\"; wait \"$p\"; echo \"$t exit $?\"";

// Children of this process, ended ones included.
std::set<pid_t> ChildPids() {
    std::vector<pid_t> pids(256);
    const int count =
        proc_listchildpids(::getpid(), pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)));
    return count > 0 ? std::set<pid_t>(pids.begin(), pids.begin() + count) : std::set<pid_t>();
}

// The children that appeared since `before`: what a launch left (Authorization Services forks
// its trampoline and never waits for it).
std::set<pid_t> NewChildren(const std::set<pid_t>& before) {
    std::set<pid_t> appeared;
    for (const pid_t pid : ChildPids()) {
        if (before.count(pid) == 0) {
            appeared.insert(pid);
        }
    }
    return appeared;
}

// Collects each of `children` by its pid; one that has not ended within a moment is left.
void CollectLeftovers(const std::set<pid_t>& children) {
    for (const pid_t pid : children) {
        for (int i = 0; i < 200; ++i) {
            const pid_t got = ::waitpid(pid, nullptr, WNOHANG);
            if (got != 0 && !(got < 0 && errno == EINTR)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

// What the run script reported through the pipe.
struct Report {
    QByteArray output;  // the tool's output, the script's lines taken out
    pid_t pid = -1;
    int exit = -1;  // -1 until the script reported the tool's end
    bool endOfFile = false;
};

// Takes the script's "<token> pid N" and "<token> exit N" lines out of the text read so far.
void TakeReports(const QByteArray& token, QByteArray* text, Report* report) {
    for (;;) {
        const int at = text->indexOf(token + ' ');
        if (at < 0) {
            return;
        }
        const int newline = text->indexOf('\n', at);
        if (newline < 0) {
            return;  // the rest of the line has not come yet
        }
        const QList<QByteArray> words = text->mid(at, newline - at).split(' ');
        if (words.size() == 3 && words[1] == "pid") {
            report->pid = static_cast<pid_t>(words[2].toInt());
        } else if (words.size() == 3 && words[1] == "exit") {
            report->exit = words[2].toInt();
        }
        text->remove(at, newline + 1 - at);
    }
}

// Reads until the script reports the tool's end (then takes only what is already there), the
// pipe ends, or the deadline passes.
void ReadReports(int fd, const QByteArray& token, const QElapsedTimer& clock, qint64 untilMs,
                 QByteArray* text, Report* report) {
    char buffer[4096];
    while (report->exit < 0 && !report->endOfFile) {
        const qint64 left = untilMs - clock.elapsed();
        if (left <= 0) {
            break;
        }
        pollfd wanted = {fd, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, static_cast<int>(qMin<qint64>(left, 200)));
        if (ready < 0 && errno != EINTR) {
            report->endOfFile = true;
            break;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            report->endOfFile = true;
            break;
        }
        text->append(buffer, static_cast<int>(got));
        TakeReports(token, text, report);
    }
    // Drain what is buffered; a helper still holding the pipe does not hold the step.
    while (report->exit >= 0) {
        pollfd wanted = {fd, POLLIN, 0};
        if (::poll(&wanted, 1, 0) <= 0) {
            break;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        text->append(buffer, static_cast<int>(got));
        TakeReports(token, text, report);
    }
}

// Ends a tool past its limit: SIGTERM, then SIGKILL, by its pid. False when it could not be
// signalled (a root process) or did not end.
bool EndTool(int fd, const QByteArray& token, const QElapsedTimer& clock, QByteArray* text,
             Report* report) {
    for (const int signal : {SIGTERM, SIGKILL}) {
        // A tool that has just ended is gone already: its report is on the way.
        if (report->pid <= 0 || (::kill(report->pid, signal) != 0 && errno != ESRCH)) {
            return false;
        }
        ReadReports(fd, token, clock, clock.elapsed() + 2000, text, report);
        if (report->exit >= 0) {
            return true;
        }
    }
    return false;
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
    AskAgainForConfiguration();
    return getInstance().status_;
}

bool Authorization::RunWithAdminRights(const std::string& tool,
                                       const std::vector<std::string>& arguments,
                                       std::string_view prefix, std::string_view outputWord,
                                       std::string_view outputPrefix) {
    AskAgainForConfiguration();
    AuthorizationRef ref = getAdminRightsRef();

    const QByteArray token =
        "sorvane-run-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    std::vector<std::string> owned{"-p",
                                   "-c",
                                   kRunScript,
                                   "sorvane-run",
                                   token.toStdString(),
                                   MacPath(QString::fromStdString(tool)).toStdString()};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(owned.size() + 1);
    for (std::string& argument : owned) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const std::string shell = MacPath(QStringLiteral("/bin/sh")).toStdString();
    const std::set<pid_t> children = ChildPids();
    FILE* pipe = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const OSStatus status = AuthorizationExecuteWithPrivileges(
        ref, shell.c_str(), kAuthorizationFlagDefaults, argv.data(), &pipe);
#pragma GCC diagnostic pop
    const std::set<pid_t> leftovers = NewChildren(children);
    if (status != errAuthorizationSuccess) {
        Log(std::string(prefix) + "Authorization error: " + std::to_string(status),
            Core::Logger::Level::kError);
        if (status == errAuthorizationCanceled || status == errAuthorizationDenied) {
            // An expired right was asked for again and refused.
            Log("Authorization: " + RefusalInWords(status) + ", status " + std::to_string(status),
                Core::Logger::Level::kWarn);
        }
    }
    const qint64 limitMs = ToolTimeLimitMs();
    QElapsedTimer clock;
    clock.start();
    Report report;
    report.endOfFile = pipe == nullptr;
    bool ended = false;
    if (pipe != nullptr) {
        const int fd = fileno(pipe);
        // The pipe is also the tool's standard input: it gets end-of-file at once.
        ::shutdown(fd, SHUT_WR);
        QByteArray text;
        ReadReports(fd, token, clock, limitMs, &text, &report);
        if (report.exit < 0 && !report.endOfFile) {
            ended = EndTool(fd, token, clock, &text, &report);
        }
        Log(std::string(outputPrefix.empty() ? prefix : outputPrefix) + std::string(outputWord) +
                text.toStdString(),
            Core::Logger::Level::kTrace);
        fclose(pipe);
    }
    CollectLeftovers(leftovers);
    if (status != errAuthorizationSuccess) {
        return false;
    }
    const std::string name = std::string(prefix) + "tool " + tool;
    if (report.exit < 0 && !report.endOfFile) {
        Log(name + " did not finish within the time limit of " + std::to_string(limitMs) +
                " ms and is still running",
            Core::Logger::Level::kError);
        return false;
    }
    if (report.exit < 0) {
        Log(name + " left no exit status", Core::Logger::Level::kError);
        return false;
    }
    if (ended) {
        Log(name + " did not finish within the time limit of " + std::to_string(limitMs) +
                " ms and was ended",
            Core::Logger::Level::kError);
        return false;
    }
    if (report.exit != 0) {
        Log(name + " exited with status " + std::to_string(report.exit),
            Core::Logger::Level::kError);
        return false;
    }
    return true;
}

}  // namespace Sorvane::Platform
