#include "platform/standin/tools/tool.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "platform/standin/sysroot.h"

namespace Sorvane::Standin {

QString ToolSysroot() {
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
    std::fflush(stdout);
    const QByteArray bytes = QByteArray(tool) + ": " + message.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
    return 1;
}

namespace {

bool Listed(const QString& root, const char* kind, const char* tool, const QStringList& args) {
    QFile file(root + QStringLiteral("/var/db/standin/") + QLatin1String(kind) + QLatin1Char('/') +
               QLatin1String(tool));
    if (root.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString word = QString::fromUtf8(line).trimmed();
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
    if (behaviour == QLatin1String("helper")) {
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
        QFile::copy(lines[0], lines[1]);
    }
}

}  // namespace Sorvane::Standin
