// Authorization Services of the stand-in: scripted answers in sequence, the request and launch
// record, the pipe carrying a privileged tool's input and output, the trampoline left for the
// caller, the expiring right, and the tools it refuses to start.
#include <Security/Authorization.h>
#include <Security/AuthorizationTags.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/standin/authorization_record.h"
#include "simulated_mac.h"
#include "zombies.h"

using Sorvane::Standin::ReadAuthorizationRecord;
using Sorvane::Tests::AskForAdmin;
using Sorvane::Tests::Execute;
using Sorvane::Tests::Launch;
using Sorvane::Tests::SimulatedMac;
using Sorvane::Tests::Zombies;

namespace {

// Children of this process that run the program at `path`.
int ChildrenRunning(const QString& path) {
    int count = 0;
    const QByteArray self = QByteArray::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self &&
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == path) {
            ++count;
        }
    }
    return count;
}

// Waits a generous while until this process has `count` uncollected children.
bool WaitForZombies(int count) {
    QElapsedTimer waited;
    waited.start();
    while (Zombies() < count && waited.elapsed() < 10000) {
        QThread::msleep(20);
    }
    return Zombies() >= count;
}

}  // namespace

class TstStandinAuthorization : public QObject {
    Q_OBJECT

private slots:
    void answersComeInSequenceAndTheLastStays() {
        SimulatedMac mac({"--answers", "cancel,deny,grant"});
        QVERIFY2(mac.Ok(), mac.Error().constData());
        // Four requests meet three scripted answers, so the fourth has to repeat "grant".
        const OSStatus expected[] = {errAuthorizationCanceled, errAuthorizationDenied,
                                     errAuthorizationSuccess, errAuthorizationSuccess};
        for (OSStatus status : expected) {
            // The reference starts as a non-null dummy so that a refused request is seen to reset
            // it to null; starting from null would hide a call that leaves it untouched.
            AuthorizationRef ref = reinterpret_cast<AuthorizationRef>(0x1);
            QCOMPARE(AskForAdmin(&ref), status);
            QCOMPARE(ref != nullptr, status == errAuthorizationSuccess);
            if (ref) {
                QCOMPARE(AuthorizationFree(ref, kAuthorizationFlagDestroyRights),
                         errAuthorizationSuccess);
            }
        }
        const auto record = ReadAuthorizationRecord(mac.Root());
        QStringList seen;
        for (const auto& e : record) {
            seen << e.event + QLatin1Char(':') + e.answer;
        }
        // The four requests give six entries because just the two granted references are freed. A
        // free carries no answer, hence the bare "free:".
        QCOMPARE(seen, QStringList({"request:cancel", "request:deny", "request:grant",
                                    "free:", "request:grant", "free:"}));
        QCOMPARE(record[0].rights, QStringList{QStringLiteral("system.privilege.admin")});
        QCOMPARE(record[0].flags, 3u);
        QCOMPARE(record[0].status, int(errAuthorizationCanceled));
        // Index 3 is the free that follows the first grant, and 8 is the destroy-rights flag
        // passed to it.
        QCOMPARE(record[3].flags, 8u);
    }

    void onlyARequestForRightsWithInteractionAsks() {
        SimulatedMac mac({"--answers", "grant"});
        QVERIFY2(mac.Ok(), mac.Error().constData());
        AuthorizationRef ref = nullptr;
        // With no rights named, a reference is still created, but nobody is asked and no entry is
        // recorded.
        QCOMPARE(AuthorizationCreate(nullptr, kAuthorizationEmptyEnvironment,
                                     kAuthorizationFlagDefaults, &ref),
                 errAuthorizationSuccess);
        // An authorization without the right cannot launch anything.
        QCOMPARE(Execute(ref, mac.Path("usr/bin/find"), {"/", "-type", "d", "-name", "x"}).status,
                 OSStatus(errAuthorizationDenied));
        AuthorizationFree(ref, kAuthorizationFlagDefaults);
        AuthorizationRef silent = nullptr;
        // Extend rights without the interaction flag means the right would need a question that
        // may not be put, so the request fails even though the script would grant it.
        QCOMPARE(AskForAdmin(&silent, kAuthorizationFlagExtendRights),
                 OSStatus(errAuthorizationInteractionNotAllowed));
        QCOMPARE(silent, static_cast<AuthorizationRef>(nullptr));
        const auto record = ReadAuthorizationRecord(mac.Root());
        // The refused launch is recorded as well, while the creation without rights is not, which
        // puts the request at index 2.
        QCOMPARE(int(record.size()), 3);  // launch, free, request
        QCOMPARE(record[2].event, QStringLiteral("request"));
        QCOMPARE(record[2].answer, QString());  // no answer was used up
    }

    void pipeCarriesTheToolsOutputAndArgumentsStayWhole() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        QVERIFY(QDir().mkpath(mac.Path("Applications/My Tool.app")));
        AuthorizationRef ref = nullptr;
        QCOMPARE(AskForAdmin(&ref), errAuthorizationSuccess);

        const QString apps = mac.Path("Applications/");
        const Launch found =
            Execute(ref, mac.Path("usr/bin/find"), {apps, "-type", "d", "-name", "My Tool.app"});
        QCOMPARE(found.status, errAuthorizationSuccess);
        QCOMPARE(found.output, (apps + QStringLiteral("/My Tool.app\n")).toUtf8());

        // A tool that starts and then fails is a successful launch: the pipe carries only its
        // standard output (its errors go to this process's own standard error, as on a Mac).
        const Launch failing =
            Execute(ref, mac.Path("usr/bin/security"), {"add-trusted-cert", "-d", ""});
        QCOMPARE(failing.status, errAuthorizationSuccess);
        QCOMPARE(failing.output, QByteArray());
        QVERIFY(found.pipeIsSocket);

        // The privileged tools see that they run with rights.
        const Launch sites = Execute(ref, mac.Path("usr/sbin/installer"),
                                     {"-pkg", "/nonexistent.pkg", "-target", "/"});
        QVERIFY(!sites.output.contains("Must be run as root"));

        const auto record = ReadAuthorizationRecord(mac.Root());
        QCOMPARE(record[1].tool, mac.Path("usr/bin/find"));
        QCOMPARE(record[1].arguments, QStringList({apps, "-type", "d", "-name", "My Tool.app"}));
        QCOMPARE(record[2].arguments, QStringList({"add-trusted-cert", "-d", ""}));
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }

    // As on a Mac each launch forks a trampoline that nobody waits for and that becomes the
    // tool in its place: the tool is the caller's child while it runs, and the caller finds one
    // ended child per launch.
    void eachLaunchLeavesItsTrampolineForTheCaller() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        QCOMPARE(Sorvane::Tests::Fixture({"behave-tool", mac.Root(), "find", "delay", "1500"}).code,
                 0);
        AuthorizationRef ref = nullptr;
        QCOMPARE(AskForAdmin(&ref), errAuthorizationSuccess);
        const int before = Zombies();
        const QByteArray tool = mac.Path("usr/bin/find").toUtf8();
        const QByteArray apps = mac.Path("Applications/").toUtf8();
        char* argv[] = {
            const_cast<char*>(apps.constData()), const_cast<char*>("-type"), const_cast<char*>("d"),
            const_cast<char*>("-name"),          const_cast<char*>("x"),     nullptr};
        FILE* pipe = nullptr;
        QCOMPARE(AuthorizationExecuteWithPrivileges(ref, tool.constData(), 0, argv, &pipe),
                 errAuthorizationSuccess);
        QVERIFY(pipe != nullptr);
        // While the tool runs it is this process's child, with nothing between.
        QCOMPARE(ChildrenRunning(QString::fromUtf8(tool)), 1);
        QFile file;
        QVERIFY(file.open(pipe, QIODevice::ReadOnly, QFileDevice::DontCloseHandle));
        file.readAll();
        file.close();
        fclose(pipe);
        QVERIFY(WaitForZombies(before + 1));
        QThread::msleep(200);
        QCOMPARE(Zombies(), before + 1);
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }

    // The pipe is the tool's standard input too: a tool that reads its input ends once the
    // caller shuts the write side.
    void pipeIsTheToolsStandardInput() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        QCOMPARE(Sorvane::Tests::Fixture({"behave-tool", mac.Root(), "find", "stdin", "0"}).code,
                 0);
        AuthorizationRef ref = nullptr;
        QCOMPARE(AskForAdmin(&ref), errAuthorizationSuccess);
        const QByteArray tool = mac.Path("usr/bin/find").toUtf8();
        const QByteArray apps = mac.Path("Applications/").toUtf8();
        char* argv[] = {
            const_cast<char*>(apps.constData()), const_cast<char*>("-type"), const_cast<char*>("d"),
            const_cast<char*>("-name"),          const_cast<char*>("x"),     nullptr};
        FILE* pipe = nullptr;
        QCOMPARE(AuthorizationExecuteWithPrivileges(ref, tool.constData(), 0, argv, &pipe),
                 errAuthorizationSuccess);
        QVERIFY(pipe != nullptr);
        const int fd = fileno(pipe);
        QCOMPARE(::write(fd, "some input\n", 11), ssize_t(11));
        pollfd wanted = {fd, POLLIN, 0};
        QCOMPARE(::poll(&wanted, 1, 500), 0);  // still reading its input
        ::shutdown(fd, SHUT_WR);
        QVERIFY(::poll(&wanted, 1, 20000) == 1);  // ends: end of file on the pipe
        char byte = 0;
        QCOMPARE(::read(fd, &byte, 1), ssize_t(0));
        fclose(pipe);
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }

    // A granted right lasts the simulated Mac's credential time; after it the launch asks
    // again, and a refusal then fails the launch in the trampoline.
    void expiredRightIsAskedForAgain() {
        SimulatedMac mac({"--answers", "grant,grant,cancel"});
        QVERIFY2(mac.Ok(), mac.Error().constData());
        QCOMPARE(Sorvane::Tests::Fixture({"credential-timeout", mac.Root(), "0.3"}).code, 0);
        AuthorizationRef ref = nullptr;
        QCOMPARE(AskForAdmin(&ref), errAuthorizationSuccess);
        const QStringList args{mac.Path("Applications/"), "-type", "d", "-name", "x"};
        QCOMPARE(Execute(ref, mac.Path("usr/bin/find"), args).status, errAuthorizationSuccess);
        QThread::msleep(600);
        QCOMPARE(Execute(ref, mac.Path("usr/bin/find"), args).status, errAuthorizationSuccess);
        QCOMPARE(Execute(ref, mac.Path("usr/bin/find"), args).status, errAuthorizationSuccess);
        QThread::msleep(600);
        const Launch refused = Execute(ref, mac.Path("usr/bin/find"), args);
        QCOMPARE(refused.status, OSStatus(errAuthorizationCanceled));
        QVERIFY(!refused.gotPipe);
        QStringList seen;
        for (const auto& e : ReadAuthorizationRecord(mac.Root())) {
            seen << e.event + QLatin1Char(':') + e.answer + QLatin1Char(':') +
                        QString::number(e.status);
        }
        QCOMPARE(seen, (QStringList{"request:grant:0", "launch::0", "request:grant:0", "launch::0",
                                    "launch::0", "request:cancel:-60006", "launch::-60006"}));
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }

    void refusesToolsOutsideTheSimulatedMac_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("status");
        QTest::newRow("host program") << "/bin/echo" << int(errAuthorizationToolExecuteFailure);
        QTest::newRow("relative path") << "usr/bin/find" << int(errAuthorizationToolExecuteFailure);
        QTest::newRow("dot-dot out of the root")
            << "@root/usr/bin/../../../../../bin/echo" << int(errAuthorizationToolExecuteFailure);
        QTest::newRow("link inside pointing out")
            << "@root/usr/bin/echo-link" << int(errAuthorizationToolExecuteFailure);
        QTest::newRow("missing tool")
            << "@root/opt/cprocsp/sbin/cpconfig" << int(errAuthorizationToolExecuteFailure);
        QTest::newRow("not executable")
            << "@root/var/db/standin/sysroot" << int(errAuthorizationToolExecuteFailure);
        QTest::newRow("null reference") << "@null" << int(errAuthorizationInvalidRef);
    }
    void refusesToolsOutsideTheSimulatedMac() {
        QFETCH(QString, tool);
        QFETCH(int, status);
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        QVERIFY(QFile::link(QStringLiteral("/bin/echo"), mac.Path("usr/bin/echo-link")));
        AuthorizationRef ref = nullptr;
        QCOMPARE(AskForAdmin(&ref), errAuthorizationSuccess);
        const bool nullRef = tool == QLatin1String("@null");
        tool.replace(QStringLiteral("@root"), mac.Root());
        const int before = Zombies();
        const Launch launch =
            Execute(nullRef ? nullptr : ref, nullRef ? mac.Path("usr/bin/find") : tool,
                    {"/", "-type", "d", "-name", "x"});
        QCOMPARE(int(launch.status), status);
        QVERIFY(!launch.gotPipe);
        // Refused in the trampoline, which is left for the caller to collect (a null
        // reference is refused before anything is forked).
        QVERIFY(WaitForZombies(before + (nullRef ? 0 : 1)));
        QCOMPARE(Zombies(), before + (nullRef ? 0 : 1));
        const auto record = ReadAuthorizationRecord(mac.Root());
        QCOMPARE(record.back().event, QStringLiteral("launch"));
        QCOMPARE(record.back().status, status);
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }
};

QTEST_GUILESS_MAIN(TstStandinAuthorization)
#include "tst_standin_authorization.moc"
