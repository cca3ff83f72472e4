#include "platform/macos/privileged_run.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>

#include <libproc.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/logger.h"
#include "platform/macos/mac_path.h"

namespace Sorvane::Platform {

namespace {

#ifndef SORVANE_PRIVILEGED_TOOL_LIMIT_MINUTES
#define SORVANE_PRIVILEGED_TOOL_LIMIT_MINUTES 15
#endif

// The watchdog's wait between SIGTERM and SIGKILL, and how much longer the program waits for
// the script's report before it gives the tool up.
constexpr qint64 kKillGraceMs = 5000;
constexpr qint64 kReportGraceMs = 5000;
// How much of the start and of the end of a tool's output the log keeps.
constexpr int kKeptBytes = 64 * 1024;
// A report line is the token and at most this much more.
constexpr int kReportTail = 32;
// The most one read takes from the pipe.
constexpr int kReadBytes = 64 * 1024;

// $1 is the Mac's sleep, $2 the limit in seconds, the rest the tool and its arguments, never
// shell text. The token comes first on standard input, so it is on no command line and the
// tool, started after it was read, cannot learn it. `-p` keeps the effective uid 0 whichever
// shell /bin/sh runs. The watchdog beside the tool ends it past the limit; once the tool has
// ended the watchdog is cancelled, its sleep with it (KILL: a sleep not yet executed would lose
// a TERM), and its status 1 tells that it acted.
constexpr char kRunScript[] = R"(IFS= read -r t || exit 1
exec 2>/dev/null
s=$1 l=$2; shift 2
exec 3<&0
"$@" <&3 3<&- 2>&1 & p=$!
exec 3<&-
echo "$t pid $p"
(
w() { c=; trap c=1 TERM; "$s" "$1" & trap "kill -KILL \$!; exit $2" TERM
[ -z "$c" ] || { kill -KILL $!; exit $2; }; wait $! || exit $2; trap 'exit 1' TERM; }
w "$l" 0; kill -TERM "$p"; w 5 1; kill -KILL "$p"; exit 1
) >/dev/null 2>&1 </dev/null & d=$!
wait "$p"; e=$?
kill "$d"; wait "$d"
if [ $? = 1 ]; then echo "$t ended $e"; else echo "$t exit $e"; fi
)";

void Log(const std::string& text, Core::Logger::Level level) {
    Core::Logger::Log(text, level, true);
}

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

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The length of `text` without a UTF-8 sequence cut off at its end.
int WholeCharacters(const QByteArray& text) {
    int lead = text.size();
    while (lead > 0 && text.size() - lead < 3 && IsContinuation(text[lead - 1])) {
        --lead;
    }
    if (lead == 0) {
        return text.size();
    }
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const int length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return text.size() - (lead - 1) < length ? lead - 1 : text.size();
}

// A tool's output as the log keeps it: the first and the last kKeptBytes, and how much of the
// middle was left out.
class KeptOutput {
public:
    KeptOutput() {
        head_.reserve(kKeptBytes);
        tail_.reserve(2 * kKeptBytes + kReadBytes + kReportTail);
    }

    void Append(const char* data, int size) {
        total_ += size;
        const int toHead = std::min(size, kKeptBytes - head_.size());
        head_.append(data, toHead);
        tail_.append(data + toHead, size - toHead);
        if (tail_.size() > 2 * kKeptBytes) {
            tail_.remove(0, tail_.size() - kKeptBytes);
        }
    }

    QByteArray Text() const {
        if (total_ <= 2 * kKeptBytes) {
            return head_ + tail_;
        }
        const QByteArray head = head_.left(WholeCharacters(head_));
        QByteArray tail = tail_.right(kKeptBytes);
        int skip = 0;
        while (skip < 3 && skip < tail.size() && IsContinuation(tail[skip])) {
            ++skip;
        }
        tail.remove(0, skip);
        const qint64 leftOut = total_ - head.size() - tail.size();
        return head + "\n[" + QByteArray::number(leftOut) + " bytes left out]\n" + tail;
    }

private:
    QByteArray head_;
    QByteArray tail_;
    qint64 total_ = 0;
};

// Splits what the pipe carries into the script's report lines ("<token> pid N", "<token> exit
// N", "<token> ended N") and the tool's output. Only the new bytes and a short held-back piece
// are looked at, so reading is linear however much the tool prints.
class ReportReader {
public:
    // The buffers keep their room, so reading allocates nothing per read.
    explicit ReportReader(QByteArray token) : token_(std::move(token)) {
        held_.reserve(token_.size() + kReportTail + 1);
        text_.reserve(kReadBytes + held_.capacity());
    }

    void Feed(const char* data, int size);
    // End of reading: what was held back is output.
    void Finish() {
        output_.Append(held_.constData(), held_.size());
        held_.resize(0);
    }

    int Exit() const { return exit_; }
    bool Ended() const { return ended_; }
    int Ignored() const { return ignored_; }
    QByteArray Output() const { return output_.Text(); }

private:
    // Takes `rest`, what follows the token on its line, as a report; false when it is none.
    bool Take(const QByteArray& rest);

    QByteArray token_;
    QByteArray held_;  // a report line not yet ended, or an end that may begin the token
    QByteArray text_;  // what was held back and what has just been read
    KeptOutput output_;
    bool pidSeen_ = false;
    int exit_ = -1;  // -1 until the script reported the tool's end
    bool ended_ = false;
    int ignored_ = 0;
};

void ReportReader::Feed(const char* data, int size) {
    QByteArray& text = text_;
    text.resize(0);
    text.append(held_);
    text.append(data, size);
    held_.resize(0);
    const auto hold = [&](int from) {
        held_.resize(0);
        held_.append(text.constData() + from, text.size() - from);
    };
    int from = 0;
    const int longest = token_.size() + kReportTail;
    while (from < text.size()) {
        const int at = text.indexOf(token_, from);
        if (at < 0) {
            const int keep = std::min(text.size() - from, token_.size() - 1);
            output_.Append(text.constData() + from, text.size() - from - keep);
            hold(text.size() - keep);
            return;
        }
        output_.Append(text.constData() + from, at - from);
        const int span = std::min(text.size() - at, longest + 1);
        const auto* newline =
            static_cast<const char*>(std::memchr(text.constData() + at, '\n', span));
        if (newline == nullptr && text.size() - at <= longest) {
            hold(at);  // the rest of the line has not come yet
            return;
        }
        if (newline != nullptr) {
            const int end = static_cast<int>(newline - text.constData());
            const int rest = at + token_.size();
            if (Take(text.mid(rest, end - rest))) {
                from = end + 1;
                continue;
            }
        }
        output_.Append(text.constData() + at, token_.size());
        from = at + token_.size();
    }
}

bool ReportReader::Take(const QByteArray& rest) {
    const QList<QByteArray> words = rest.split(' ');
    if (words.size() != 3 || !words[0].isEmpty() || words[2].isEmpty() ||
        !std::all_of(words[2].begin(), words[2].end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    bool ok = false;
    const int number = words[2].toInt(&ok);
    if (!ok) {
        return false;
    }
    if (words[1] == "pid") {
        ignored_ += pidSeen_ ? 1 : 0;
        pidSeen_ = true;
        return true;
    }
    if (words[1] == "exit" || words[1] == "ended") {
        if (exit_ >= 0) {
            ++ignored_;
        } else {
            exit_ = number;
            ended_ = words[1] == "ended";
        }
        return true;
    }
    return false;
}

// Reads until the script reports the tool's end (then takes only what is already there, so a
// helper still holding the pipe does not hold the step), the pipe ends, or `untilMs` passes.
// True at the end of the pipe.
bool ReadReports(int fd, const QElapsedTimer& clock, qint64 untilMs, ReportReader* reader) {
    std::vector<char> buffer(kReadBytes);
    bool endOfFile = false;
    bool late = false;
    while (reader->Exit() < 0) {
        const qint64 left = untilMs - clock.elapsed();
        if (left <= 0) {
            late = true;
            break;
        }
        pollfd wanted = {fd, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, static_cast<int>(std::min<qint64>(left, 200)));
        if (ready < 0 && errno != EINTR) {
            endOfFile = true;
            break;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            endOfFile = true;
            break;
        }
        reader->Feed(buffer.data(), static_cast<int>(got));
    }
    while (!endOfFile && !late) {
        pollfd wanted = {fd, POLLIN, 0};
        if (::poll(&wanted, 1, 0) <= 0) {
            break;
        }
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got <= 0) {
            break;
        }
        reader->Feed(buffer.data(), static_cast<int>(got));
    }
    reader->Finish();
    return endOfFile;
}

// Hands the token to the script, then ends the pipe's input: the tool gets end of file at once.
void SendToken(int fd, const QByteArray& token) {
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
#ifdef MSG_NOSIGNAL
    const int flags = MSG_NOSIGNAL;
#else
    const int flags = 0;
#endif
    const QByteArray line = token + '\n';
    int sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::send(fd, line.constData() + sent, line.size() - sent, flags);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // the script then reads no token and reports nothing
        }
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);
}

// The limit in seconds, as the Mac's sleep takes it: whole seconds without a fraction.
std::string Seconds(qint64 ms) {
    if (ms % 1000 == 0) {
        return std::to_string(ms / 1000);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return text;
}

}  // namespace

int PrivilegedToolLimitMs() {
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

PrivilegedRun RunPrivileged(AuthorizationRef ref, const std::string& tool,
                            const std::vector<std::string>& arguments, std::string_view prefix,
                            std::string_view outputWord, std::string_view outputPrefix) {
    const qint64 limitMs = PrivilegedToolLimitMs();
    QRandomGenerator* random = QRandomGenerator::system();
    const QByteArray token =
        QByteArray::number(random->generate64(), 16) + QByteArray::number(random->generate64(), 16);
    std::vector<std::string> owned{"-p",
                                   "-c",
                                   kRunScript,
                                   "sorvane-run",
                                   MacPath(QStringLiteral("/bin/sleep")).toStdString(),
                                   Seconds(limitMs),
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
    PrivilegedRun run;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    run.status = AuthorizationExecuteWithPrivileges(ref, shell.c_str(), kAuthorizationFlagDefaults,
                                                    argv.data(), &pipe);
#pragma GCC diagnostic pop
    const std::set<pid_t> leftovers = NewChildren(children);
    if (run.status != errAuthorizationSuccess) {
        Log(std::string(prefix) + "Authorization error: " + std::to_string(run.status),
            Core::Logger::Level::kError);
    }
    QElapsedTimer clock;
    clock.start();
    ReportReader reader(token);
    bool endOfFile = pipe == nullptr;
    if (pipe != nullptr) {
        const int fd = fileno(pipe);
        SendToken(fd, token);
        endOfFile = ReadReports(fd, clock, limitMs + kKillGraceMs + kReportGraceMs, &reader);
        Log(std::string(outputPrefix.empty() ? prefix : outputPrefix) + std::string(outputWord) +
                reader.Output().toStdString(),
            Core::Logger::Level::kTrace);
        fclose(pipe);
    }
    CollectLeftovers(leftovers);
    if (run.status != errAuthorizationSuccess) {
        return run;
    }
    const std::string name = std::string(prefix) + "tool " + tool;
    if (reader.Ignored() > 0) {
        Log(name + ": " + std::to_string(reader.Ignored()) + " further pid or exit lines ignored",
            Core::Logger::Level::kWarn);
    }
    const std::string late =
        " did not finish within the time limit of " + std::to_string(limitMs) + " ms and ";
    if (reader.Exit() < 0) {
        Log(name + (endOfFile ? " left no exit status" : late + "is still running"),
            Core::Logger::Level::kError);
    } else if (reader.Ended()) {
        Log(name + late + "was ended", Core::Logger::Level::kError);
    } else if (reader.Exit() != 0) {
        Log(name + " exited with status " + std::to_string(reader.Exit()),
            Core::Logger::Level::kError);
    } else {
        run.succeeded = true;
    }
    return run;
}

}  // namespace Sorvane::Platform
