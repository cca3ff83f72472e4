// Authorization Services of the stand-in: scripted answers in sequence, the request and launch
// record, the pipe carrying a privileged tool's output, and the tools it refuses to start.
#include <Security/Authorization.h>
#include <Security/AuthorizationTags.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <vector>

#include <unistd.h>

#include "platform/standin/authorization_record.h"
#include "simulated_mac.h"

using Sorvane::Standin::ReadAuthorizationRecord;
using Sorvane::Tests::AskForAdmin;
using Sorvane::Tests::Execute;
using Sorvane::Tests::Launch;
using Sorvane::Tests::SimulatedMac;

namespace {

// Children of this process that have ended but were not reaped.
int Zombies() {
    int count = 0;
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // An entry with no readable stat file, or a process that went away after the listing, is
        // skipped.
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        // The command name stands in parentheses and may itself hold spaces or parentheses, so
        // splitting starts after the last one. For "1234 (my tool) Z 987 ..." the remaining text
        // is "Z 987 ...", which puts the state in field 0 and the parent's process id in field 1.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] == "Z" && fields[1] == self.toLatin1()) {
            ++count;
        }
    }
    return count;
}

}  // namespace

// Each test builds its own SimulatedMac, so the answer script starts at its first entry and the
// record starts empty. The tests act through AskForAdmin, Execute and AuthorizationFree, then read
// the record back from the simulated root. Many checks address entries by position, so adding or
// moving a call in a test shifts the indexes it uses.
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
        // The space in the name would split the argument in two if the launch went through a shell
        // or joined the arguments into one string.
        QVERIFY(QDir().mkpath(mac.Path("Applications/My Tool.app")));
        AuthorizationRef ref = nullptr;
        QCOMPARE(AskForAdmin(&ref), errAuthorizationSuccess);

        // The trailing slash matters to the expected output: find appends "/My Tool.app" to its
        // starting path as given, so the line reads "Applications//My Tool.app".
        const QString apps = mac.Path("Applications/");
        const Launch found =
            Execute(ref, mac.Path("usr/bin/find"), {apps, "-type", "d", "-name", "My Tool.app"});
        QCOMPARE(found.status, errAuthorizationSuccess);
        QCOMPARE(found.output, (apps + QStringLiteral("/My Tool.app\n")).toUtf8());

        // A tool that starts and then fails is a successful launch: the pipe carries only its
        // standard output (its errors go elsewhere, as on a Mac), and the caller collects its
        // exit status as the child's.
        const Launch failing =
            Execute(ref, mac.Path("usr/bin/security"), {"add-trusted-cert", "-d", ""});
        QCOMPARE(failing.status, errAuthorizationSuccess);
        QCOMPARE(failing.output, QByteArray());
        QCOMPARE(failing.exitCode, 1);
        QCOMPARE(found.exitCode, 0);

        // The privileged tools see that they run with rights.
        const Launch sites = Execute(ref, mac.Path("usr/sbin/installer"),
                                     {"-pkg", "/nonexistent.pkg", "-target", "/"});
        // The package does not exist, so no successful install is expected; the check is that the
        // output does not complain about missing root rights.
        QVERIFY(!sites.output.contains("Must be run as root"));

        const auto record = ReadAuthorizationRecord(mac.Root());
        // Entry 0 is the request, so the launches start at index 1 in the order they were made.
        QCOMPARE(record[1].tool, mac.Path("usr/bin/find"));
        QCOMPARE(record[1].arguments, QStringList({apps, "-type", "d", "-name", "My Tool.app"}));
        // The empty last argument must keep its place in the list and not be dropped.
        QCOMPARE(record[2].arguments, QStringList({"add-trusted-cert", "-d", ""}));
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);

        // Every launched tool is reaped once it has ended.
        QElapsedTimer waited;
        waited.start();
        // Reaping may lag behind the end of a tool, so the count is polled every 20 ms for up to 5
        // seconds. The comparison after the loop decides the result in either case.
        while (Zombies() > 0 && waited.elapsed() < 5000) {
            QThread::msleep(20);
        }
        QCOMPARE(Zombies(), 0);
    }

    // The root path is not known until the test builds its SimulatedMac, so "@root" marks where it
    // goes. "@null" is no path at all but selects a null reference.
    void refusesToolsOutsideTheSimulatedMac_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("status");
        QTest::newRow("host program") << "/bin/echo" << int(errAuthorizationToolExecuteFailure);
        QTest::newRow("relative path") << "usr/bin/find" << int(errAuthorizationToolExecuteFailure);
        // The first two ".." lead from usr/bin back to the root and the other three climb above
        // it, so the path leaves the root although its text begins with it.
        QTest::newRow("dot-dot out of the root")
            << "@root/usr/bin/../../../../../bin/echo" << int(errAuthorizationToolExecuteFailure);
        // The path itself stays inside the root; following the link is what reveals the host's
        // /bin/echo.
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
        // The null reference is paired with a tool that exists inside the root, so its error can
        // come from the reference alone.
        const Launch launch =
            Execute(nullRef ? nullptr : ref, nullRef ? mac.Path("usr/bin/find") : tool,
                    {"/", "-type", "d", "-name", "x"});
        QCOMPARE(int(launch.status), status);
        // A refused launch must not hand the caller a pipe to read from.
        QVERIFY(!launch.gotPipe);
        const auto record = ReadAuthorizationRecord(mac.Root());
        // Refusals are recorded with their status too. The record is read before the free below,
        // which would add an entry of its own and no longer leave the launch last.
        QCOMPARE(record.back().event, QStringLiteral("launch"));
        QCOMPARE(record.back().status, status);
        AuthorizationFree(ref, kAuthorizationFlagDestroyRights);
    }
};

QTEST_GUILESS_MAIN(TstStandinAuthorization)
#include "tst_standin_authorization.moc"
