#include "platform/standin/tools/tool.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>

#include "platform/standin/sysroot.h"

namespace Sorvane::Standin {

QString ToolSysroot() {
    // The Linux link /proc/self/exe leads to the running program itself, so the result does not
    // depend on the working folder or on how the tool was called.
    const QString own =
        SysrootContaining(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    return own.isEmpty() ? SysrootFromEnvironment() : own;
}

bool IsPrivileged() {
    return ::geteuid() == 0;
}

QStringList ToolArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromUtf8(argv[i]);
    }
    return arguments;
}

void Out(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
}

int Fail(const char* tool, const QString& message) {
    // Lines printed earlier must come out ahead of the error when both streams go to the same
    // place.
    std::fflush(stdout);
    const QByteArray bytes = QByteArray(tool) + ": " + message.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
    return 1;
}

namespace {

bool Listed(const QString& root, const char* kind, const char* tool, const QStringList& args) {
    QFile file(root + QStringLiteral("/var/db/standin/") + QLatin1String(kind) + QLatin1Char('/') +
               QLatin1String(tool));
    // With an empty root the path would point into the host's own /var, so the file is not even
    // opened.
    if (root.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString word = QString::fromUtf8(line).trimmed();
        // A run without arguments can be matched by "*" only.
        if (word == QLatin1String("*") || (!args.isEmpty() && word == args.first())) {
            return true;
        }
    }
    return false;
}

// The behaviour listed for this run in var/db/standin/behave/<tool>, one "FIRST-ARGUMENT
// BEHAVIOUR [MS]" a line ("*" for every run): the behaviour and its milliseconds.
QString Behaviour(const QString& root, const char* tool, const QStringList& args, int* ms) {
    QFile file(root + QStringLiteral("/var/db/standin/behave/") + QLatin1String(tool));
    if (root.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QStringList words =
            QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() >= 2 &&
            (words[0] == QLatin1String("*") || (!args.isEmpty() && words[0] == args.first()))) {
            *ms = words.value(2).toInt();
            return words[1];
        }
    }
    return QString();
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The words of the parent's command line that a report line could begin with, as any process
// of the user's can read them.
QList<QByteArray> ParentWords() {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(::getppid()));
    QList<QByteArray> words;
    if (!file.open(QIODevice::ReadOnly)) {
        return words;
    }
    for (const QByteArray& word : file.readAll().split('\0')) {
        if (!word.isEmpty() && word.size() <= 64 && !word.contains(' ') && !word.contains('\n')) {
            words << word;
        }
    }
    return words;
}

// Each of the parent's words followed by `report`, a line each.
void Forge(const QByteArray& report) {
    QByteArray lines;
    for (const QByteArray& word : ParentWords()) {
        lines += word + ' ' + report + '\n';
    }
    std::fwrite(lines.constData(), 1, lines.size(), stdout);
    std::fflush(stdout);
}

// Says who sent SIGTERM, and goes on.
void TermSender(int, siginfo_t* info, void*) {
    char text[64] = "stubborn: SIGTERM from ";
    std::size_t at = std::strlen(text);
    char digits[16];
    std::size_t count = 0;
    for (long pid = info->si_pid; pid > 0 && count < sizeof digits; pid /= 10) {
        digits[count++] = static_cast<char>('0' + pid % 10);
    }
    while (count > 0 && at < sizeof text - 2) {
        text[at++] = digits[--count];
    }
    text[at++] = '\n';
    (void)!::write(1, text, at);
}

// 1 MiB of lines, `megabytes` times, then the run goes on.
void Flood(int megabytes) {
    QByteArray block;
    while (block.size() < 1024 * 1024) {
        block += "flood: ................................................................\n";
    }
    block.truncate(1024 * 1024 - 1);
    block += '\n';
    for (int i = 0; i < megabytes; ++i) {
        std::fwrite(block.constData(), 1, block.size(), stdout);
    }
    std::fflush(stdout);
}

}  // namespace

bool FailureInjected(const QString& root, const char* tool, const QStringList& args) {
    int ms = 0;
    const QString behaviour = Behaviour(root, tool, args, &ms);
    if (behaviour == QLatin1String("silent")) {
        // Prints nothing, outlives a closed output and a request to end, then exits 0.
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGTERM, SIG_IGN);
        std::signal(SIGHUP, SIG_IGN);
        Sleep(ms);
        std::_Exit(0);
    }
    if (behaviour == QLatin1String("stubborn")) {
        // Outlives SIGTERM, printing who sent it, then exits 0 after `ms`. Run by root, it makes
        // its real uid root's as well, as some tools do: then only root may signal it.
        if (::geteuid() == 0 && ::setuid(0) != 0) {
            std::_Exit(3);
        }
        std::signal(SIGPIPE, SIG_IGN);
        struct sigaction action = {};
        action.sa_sigaction = TermSender;
        action.sa_flags = SA_SIGINFO;
        ::sigaction(SIGTERM, &action, nullptr);
        Sleep(ms);
        std::_Exit(0);
    }
    if (behaviour == QLatin1String("forge-exit")) {
        // Claims a successful end with what its parent's command line shows, then fails later.
        Forge("exit 0");
        Sleep(ms);
        std::_Exit(1);
    }
    if (behaviour == QLatin1String("forge-pid")) {
        // Once the real pid line is out, names process `ms` as itself and outlives SIGTERM.
        std::signal(SIGTERM, SIG_IGN);
        Sleep(300);
        Forge("pid " + QByteArray::number(ms));
        Sleep(60000);
        std::_Exit(0);
    }
    if (behaviour == QLatin1String("flood")) {
        Flood(ms);
    } else if (behaviour == QLatin1String("helper")) {
        // Leaves a helper process holding the output (and the input) for `ms`.
        std::fflush(stdout);
        const pid_t helper = ::fork();
        if (helper == 0) {
            Sleep(ms);
            std::_Exit(0);
        }
    } else if (behaviour == QLatin1String("stdin")) {
        // Reads its standard input to the end first.
        char buffer[256];
        while (::read(0, buffer, sizeof buffer) > 0) {
        }
    } else if (behaviour == QLatin1String("delay")) {
        Sleep(ms);
    }
    if (Listed(root, "hang", tool, args)) {
        // A tool that never finishes but keeps reporting progress, like a stuck installer; it
        // ends when its output is closed (SIGPIPE), or after two minutes as a failure.
        for (int i = 0; i < 1200; ++i) {
            Out(QLatin1String(tool) + QStringLiteral(": working"));
            if (std::fflush(stdout) != 0) {
                break;  // the output was closed (SIGPIPE may be ignored)
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }
    return Listed(root, "fail", tool, args);
}

void AfterCheckHook(const QString& root, const char* tool) {
    const QString hook = root + QStringLiteral("/var/db/standin/") + QLatin1String(tool) +
                         QStringLiteral("/after-check");
    QFile file(hook);
    if (root.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    QFile::remove(hook);
    if (lines.size() >= 2 && !lines[0].isEmpty() && !lines[1].isEmpty()) {
        QFile::remove(lines[1]);
        if (lines.size() >= 3 && lines[2] == QLatin1String("link")) {
            QFile::link(lines[0], lines[1]);
        } else {
            QFile::copy(lines[0], lines[1]);
        }
    }
}

}  // namespace Sorvane::Standin
