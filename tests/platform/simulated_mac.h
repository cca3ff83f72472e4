// Test helper: a simulated Mac in a temporary folder, built by the real fixture tool, and a way
// to run programs (the fixture, the simulated Mac's tools) as child processes.
#pragma once

#include <Security/Authorization.h>
#include <Security/AuthorizationTags.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <cstdio>
#include <vector>

namespace Sorvane::Tests {

struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
    QStringList Lines() const {
        QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) {
            lines.removeLast();
        }
        return lines;
    }
};

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Asks for the administrator right the way the macOS layer does.
inline OSStatus AskForAdmin(AuthorizationRef* ref,
                            AuthorizationFlags flags = kAuthorizationFlagInteractionAllowed |
                                                       kAuthorizationFlagExtendRights) {
    AuthorizationItem right = {kAuthorizationRightExecute, 0, nullptr, 0};
    AuthorizationRights rights = {1, &right};
    return AuthorizationCreate(&rights, kAuthorizationEmptyEnvironment, flags, ref);
}

struct Launch {
    OSStatus status = -1;
    bool gotPipe = false;
    bool pipeIsSocket = false;
    QByteArray output;
};

// Runs a tool with administrator rights: the write side of the returned pipe is shut at once
// and the output read until the pipe ends. As on a Mac, the tool is this process's child, left
// for it to collect.
inline Launch Execute(AuthorizationRef ref, const QString& tool, const QStringList& args) {
    std::vector<QByteArray> storage;
    for (const QString& a : args) {
        storage.push_back(a.toUtf8());
    }
    std::vector<char*> argv;
    for (auto& s : storage) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    FILE* pipe = reinterpret_cast<FILE*>(0x1);  // must be reset to null on failure
    Launch launch;
    const QByteArray path = tool.toUtf8();
    launch.status = AuthorizationExecuteWithPrivileges(
        ref, path.constData(), kAuthorizationFlagDefaults, argv.data(), &pipe);
    launch.gotPipe = pipe != nullptr;
    if (pipe) {
        struct stat info = {};
        launch.pipeIsSocket = ::fstat(fileno(pipe), &info) == 0 && S_ISSOCK(info.st_mode);
        ::shutdown(fileno(pipe), SHUT_WR);
        QFile file;
        file.open(pipe, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
        launch.output = file.readAll();
        file.close();
        fclose(pipe);
    }
    return launch;
}

inline QString FixtureTool() {
    return QStringLiteral(SORVANE_FIXTURE_EXE);
}

// The suite's unprivileged account (scripts/setup.sh makes it), as "--reuid U --regid G".
inline QStringList AsUserOptions() {
    const passwd* account = ::getpwnam("sorvane-user");
    if (account == nullptr) {
        return {};
    }
    return {QStringLiteral("--reuid"),        QString::number(account->pw_uid),
            QStringLiteral("--regid"),        QString::number(account->pw_gid),
            QStringLiteral("--clear-groups"), QStringLiteral("--")};
}

// `asUser`: as the suite's ordinary user, as the program runs its unprivileged tools.
inline Run RunProgram(const QString& program, const QStringList& args,
                      const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                      bool asUser = false, const QString& workingDirectory = QString()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDirectory);
    if (asUser) {
        process.start(QStringLiteral("setpriv"), AsUserOptions() + QStringList{program} + args);
    } else {
        process.start(program, args);
    }
    Run run;
    if (!process.waitForStarted(30000) || !process.waitForFinished(60000)) {
        run.err = process.errorString().toUtf8();
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline Run Fixture(const QStringList& args) {
    return RunProgram(FixtureTool(), args);
}

// Fails the calling test function when the fixture tool fails.
#define SORVANE_FIXTURE(...)                                                              \
    do {                                                                                  \
        const ::Sorvane::Tests::Run fixtureRun_ = ::Sorvane::Tests::Fixture(__VA_ARGS__); \
        QVERIFY2(fixtureRun_.code == 0, fixtureRun_.err.constData());                     \
    } while (false)

class SimulatedMac {
public:
    // Creates the simulated Mac and names it in this process's SORVANE_SYSROOT, so the stand-in
    // library calls of the test act on it.
    explicit SimulatedMac(const QStringList& createOptions = {}) {
        // The user's tools must reach the Mac.
        QFile::setPermissions(dir_.path(), QFile::permissions(dir_.path()) |
                                               QFileDevice::ReadOther | QFileDevice::ExeOther |
                                               QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        root_ = dir_.path() + QStringLiteral("/mac");
        created_ = Fixture(QStringList{QStringLiteral("create"), root_} + createOptions);
        qputenv("SORVANE_SYSROOT", root_.toUtf8());
    }
    ~SimulatedMac() { qunsetenv("SORVANE_SYSROOT"); }

    bool Ok() const { return created_.code == 0; }
    const QByteArray& Error() const { return created_.err; }
    const QString& Root() const { return root_; }
    QString Path(const QString& relative) const { return root_ + QLatin1Char('/') + relative; }
    // A scratch folder next to (not inside) the simulated Mac.
    QString Scratch(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SORVANE_SYSROOT"), root_);
        env.insert(QStringLiteral("PATH"), Path(QStringLiteral("usr/bin")) + QLatin1Char(':') +
                                               Path(QStringLiteral("usr/sbin")) + QLatin1Char(':') +
                                               env.value(QStringLiteral("PATH")));
        return env;
    }
    // Runs a tool of the simulated Mac (a path relative to its root, like "usr/sbin/pkgutil"),
    // as root when `privileged`, else as the suite's ordinary user.
    Run Tool(const QString& relative, const QStringList& args, bool privileged = false,
             const QString& workingDirectory = QString()) const {
        return RunProgram(Path(relative), args, Environment(), !privileged, workingDirectory);
    }

private:
    QTemporaryDir dir_;
    QString root_;
    Run created_;
};

}  // namespace Sorvane::Tests
