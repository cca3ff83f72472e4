// The administrator right over whole runs: each scenario runs authorization_probe, a process
// of its own, against a fresh simulated Mac whose scripted answers stand for the user.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QtTest>

#include <unistd.h>

#include "tests/platform/mac_fixture.h"
#include "tests/support/http_server.h"
#include "tests/support/privilege.h"

using Sorvane::Test::MacFixture;

namespace {

// Events() compares the rights of each recorded request with a list holding just this name, so a
// request for more rights, or for another one, shows up in the compared list.
constexpr char kAdminRight[] = "system.privilege.admin";

struct ProbeRun {
    QStringList results;  // "step=value"
    QStringList log;      // "[LEVEL] text"
    qint64 pid = 0;       // the probe's own
};

}  // namespace

class TestAuthorizationMacos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void grantedOnceForTheRun();
    void privilegedStepsRunAsRoot_data();
    void privilegedStepsRunAsRoot();
    void cancelledThenAskedAgain();
    void refusedIsNeverFreed();
    void failingToolFails();
    void askedAgainOncePerConfiguration();

    void stubbornToolEndedByRootThenFailingTool();
    void forgedReportLines_data();
    void forgedReportLines();
    void fastToolLeavesNoWatchdog();
    void floodedOutputIsBoundedAndReadInLinearTime();
    void toolsThatFinishWhileThePipeStaysOpen_data();
    void toolsThatFinishWhileThePipeStaysOpen();
    void expiredRightIsAskedForAgain();
    void failedLaunchLeavesNoStatusForTheNextStep();
    void refusalAfterExpiryEndsTheConfigurationsQuestions();

private:
    ProbeRun Probe(const QStringList& steps) const;
    // The "run=" results of a probe, and the milliseconds of each run.
    static QStringList Runs(const ProbeRun& run);
    static QList<qint64> Times(const ProbeRun& run);
    bool PrepareMac(MacFixture& mac, const QStringList& answers) const;
    static QStringList Events(const MacFixture& mac);

    Sorvane::Test::HttpServer server_;
    QTemporaryDir www_;
    // The probe as the user runs it, wherever the build lies.
    QString probe_;
    QString probeFolder_;
};

void TestAuthorizationMacos::initTestCase() {
    QVERIFY(www_.isValid());
    QVERIFY(server_.Start(www_.path()));
    probe_ = Sorvane::Test::UserReachableCopy(QStringLiteral(SORVANE_AUTHORIZATION_PROBE),
                                              &probeFolder_);
    QVERIFY(!probe_.isEmpty());
}

void TestAuthorizationMacos::cleanupTestCase() {
    Sorvane::Test::AsRoot root;
    QDir(probeFolder_).removeRecursively();
}

bool TestAuthorizationMacos::PrepareMac(MacFixture& mac, const QStringList& answers) const {
    // The served folder is read by this process, which runs as the user from here on.
    if (!mac.Create(answers) || !Sorvane::Test::GiveToUser(www_.path())) {
        return false;
    }
    if (!QFile::exists(www_.filePath("csp.pkg")) &&
        !mac.MakeSignedPkg(www_.filePath("csp.pkg"), {"ru.cryptopro.csp=5.0"},
                           {"--with-cpconfig"})) {
        return false;
    }
    return true;
}

ProbeRun TestAuthorizationMacos::Probe(const QStringList& steps) const {
    QProcess process;
    process.start(probe_, steps);
    ProbeRun run;
    run.pid = process.processId();
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        qWarning() << "probe failed" << process.readAllStandardError();
        return run;
    }
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("log: ")) {
            run.log << line.mid(5);
        } else if (!line.isEmpty() && !run.log.isEmpty()) {
            run.log.last() += '\n' + line;  // a line of a tool's output
        } else if (!line.isEmpty()) {
            run.results << line;
        }
    }
    return run;
}

QStringList TestAuthorizationMacos::Runs(const ProbeRun& run) {
    return run.results.filter(QRegularExpression("^run="));
}

QList<qint64> TestAuthorizationMacos::Times(const ProbeRun& run) {
    QList<qint64> times;
    for (const QString& r : run.results.filter(QRegularExpression("^ms="))) {
        times << r.mid(3).toLongLong();
    }
    return times;
}

// The record as "request:ANSWER", "launch:TOOL:STATUS" and "free:FLAGS".
QStringList TestAuthorizationMacos::Events(const MacFixture& mac) {
    QStringList events;
    for (const QJsonObject& e : mac.AuthorizationRecord()) {
        const QString kind = e.value("event").toString();
        if (kind == "request") {
            // Flags 3 is kAuthorizationFlagInteractionAllowed (1) plus
            // kAuthorizationFlagExtendRights (2).
            if (e.value("rights").toArray() != QJsonArray{kAdminRight} ||
                e.value("flags").toInt() != 3) {
                // This entry comes in addition to the request's own one, so the list grows and no
                // expected list matches it.
                events << "request with unexpected rights or flags";
            }
            events << "request:" + e.value("answer").toString();
        } else if (kind == "launch") {
            // Only the last part of the tool's path is kept: "/usr/sbin/installer" with status 0
            // becomes "launch:installer:0".
            events << "launch:" + e.value("tool").toString().section('/', -1) + ":" +
                          QString::number(e.value("status").toInt());
        } else {
            events << kind + ":" + QString::number(e.value("flags").toInt());
        }
    }
    return events;
}

void TestAuthorizationMacos::grantedOnceForTheRun() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"grant", "deny"}));
    const ProbeRun run = Probe({"install", server_.Url("/csp.pkg"), "configure", "status"});
    QCOMPARE(run.results, (QStringList{"install=0", "configure=0", "status=0"}));
    // Asked once; the right is given up at exit.
    // Root makes its folders and the run's own, stages the package and makes the copy readable
    // for the user's check, installs the staged copy and removes the run's folder.
    QCOMPARE(Events(mac),
             (QStringList{"request:grant", "launch:mkdir:0", "launch:mkdir:0", "launch:mkdir:0",
                          "launch:cp:0", "launch:chmod:0", "launch:installer:0", "launch:rm:0",
                          "launch:cpconfig:0", "free:8"}));
    QCOMPARE(mac.Launches("/opt/cprocsp/sbin/cpconfig").value(0),
             (QStringList{"-ini", "\\config\\cades\\trustedsites", "-add", "multistring",
                          "TrustedSites", "https://a.example", "https://b.example"}));
}

void TestAuthorizationMacos::privilegedStepsRunAsRoot_data() {
    QTest::addColumn<QString>("shell");
    QTest::newRow("/bin/sh keeps root when the trampoline asks (bash)") << "bash";
    QTest::newRow("/bin/sh drops root unless given -p (dash)") << "dash";
}

// A privileged step runs with effective uid 0 and the user's real uid, whichever shell the
// Mac's /bin/sh is; the program itself is the user.
void TestAuthorizationMacos::privilegedStepsRunAsRoot() {
    QFETCH(QString, shell);
    MacFixture mac;
    QVERIFY(mac.Create({"grant"}, {"--sh", shell}));
    QVERIFY(mac.PlaceTool("usr/bin/id", "/usr/bin/id"));
    QCOMPARE(::getuid(), Sorvane::Test::UserUid());

    const ProbeRun run = Probe({"run", "/usr/bin/id", "1", "-u", "run", "/usr/bin/id", "1", "-ru"});
    QCOMPARE(Runs(run), (QStringList{"run=true", "run=true"}));
    QCOMPARE(run.log.filter("tool output: "),
             (QStringList{"[TRACE] Probe: tool output: 0\\n",
                          "[TRACE] Probe: tool output: " + QString::number(::getuid()) + "\\n"}));
}

void TestAuthorizationMacos::cancelledThenAskedAgain() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"cancel", "grant"}));
    QVERIFY(mac.PlaceCpconfig());

    const ProbeRun run = Probe({"configuration", "install", server_.Url("/csp.pkg"), "ref",
                                "configure", "configuration", "configure"});
    QCOMPARE(run.results, (QStringList{"install=2", "ref=null", "configure=4", "configure=0"}));
    // The cancelled request is not repeated by the installation nor by the status query of the
    // same configuration; the next configuration asks again.
    QCOMPARE(Events(mac), (QStringList{"request:cancel", "launch:mkdir:-60002", "request:grant",
                                       "launch:cpconfig:0", "free:8"}));
    const QStringList expected{
        "[TRACE] Authorization: Couldn't Authenticate: -60006",
        "[WARN] Authorization: the user cancelled the administrator password request, status "
        "-60006",
        "[ERROR] InstallPackage: Authorization error: -60002",
        "[ERROR] InstallPackage: staging folder /Library/Application Support/Sorvane could not be "
        "made; nothing staged",
        "[ERROR] InstallPackage: could not copy csp.pkg to the staging folder",
        "[ERROR] Installing: install package failed",
        "[ERROR] CryptoProPlugAddTrustedSites: Authorization error: -60006",
        "[TRACE] Configuring: \"CSP\": unsuccessful",
        "[TRACE] CryptoProPlugAddTrustedSites output: ",
        "[TRACE] Configuring: \"CSP\": successful",
    };
    QStringList got;
    for (const QString& line : run.log) {
        if (!line.contains("DownloadFile") && !line.startsWith("[TRACE] Installing: ")) {
            got << line;
        }
    }
    QCOMPARE(got, expected);
}

void TestAuthorizationMacos::refusedIsNeverFreed() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"deny"}));
    const ProbeRun run = Probe({"configuration", "status", "ref", "configuration", "status"});
    QCOMPARE(run.results, (QStringList{"status=-60005", "ref=null", "status=-60005"}));
    QCOMPARE(Events(mac), (QStringList{"request:deny", "request:deny"}));
}

void TestAuthorizationMacos::failingToolFails() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"grant"}));
    const ProbeRun run = Probe({"failing-tool"});
    QCOMPARE(run.results, QStringList{"failing-tool=false"});
    // The tool's standard error is joined to its output: the usage text reaches the log, and
    // so does the exit status.
    QCOMPARE(run.log,
             (QStringList{"[TRACE] Probe: tool output: installer: usage: installer -pkg PACKAGE "
                          "-target /\\n",
                          "[ERROR] Probe: tool /usr/sbin/installer exited with status 1"}));
    QCOMPARE(Events(mac), (QStringList{"request:grant", "launch:installer:0", "free:8"}));
}

// A refused or cancelled request is asked again at the first privileged step of the next
// configuration, and never a second time within one.
void TestAuthorizationMacos::askedAgainOncePerConfiguration() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"cancel", "deny", "grant"}));
    QVERIFY(mac.PlaceCpconfig());

    const QString pkg = server_.Url("/csp.pkg");
    const ProbeRun run =
        Probe({"configuration", "install", pkg, "configure", "status", "configuration", "install",
               pkg, "configure", "configuration", "configure", "status"});
    QCOMPARE(run.results, (QStringList{"install=2", "configure=4", "status=-60006", "install=2",
                                       "configure=4", "configure=0", "status=0"}));
    QCOMPARE(Events(mac),
             (QStringList{"request:cancel", "launch:mkdir:-60002", "request:deny",
                          "launch:mkdir:-60002", "request:grant", "launch:cpconfig:0", "free:8"}));
    QCOMPARE(run.log.filter("[WARN] Authorization: "),
             (QStringList{"[WARN] Authorization: the user cancelled the administrator password "
                          "request, status -60006",
                          "[WARN] Authorization: the administrator password request was refused, "
                          "status -60005"}));
}

// A tool that ignores its closed output and SIGTERM and would exit 0 later is ended by root's
// watchdog, which the program never signals for; the step ends once the tool is gone, and the
// next tool's failure is its own, never the first one's late 0.
void TestAuthorizationMacos::stubbornToolEndedByRootThenFailingTool() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"grant"}));
    QVERIFY(mac.Fixture({"behave-tool", mac.Root(), "installer", "stubborn", "30000"}));
    QVERIFY(mac.Fixture({"behave-tool", mac.Root(), "security", "delay", "500"}));
    qputenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS", "1500");
    const ProbeRun run =
        Probe({"run", "/usr/sbin/installer", "0", "alive", mac.At("usr/sbin/installer"), "0", "run",
               "/usr/bin/security", "3", "add-trusted-cert", "-d", ""});
    qunsetenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS");
    QCOMPARE(Runs(run), (QStringList{"run=false", "run=false"}));
    QCOMPARE(run.results.filter("alive="), QStringList{"alive=0"});
    QCOMPARE(run.log.filter("[ERROR]"),
             (QStringList{"[ERROR] Probe: tool /usr/sbin/installer did not finish within the "
                          "time limit of 1500 ms and was ended",
                          "[ERROR] Probe: tool /usr/bin/security exited with status 1"}));
    const QStringList output =
        run.log.filter("[TRACE] Probe: tool output: stubborn: SIGTERM from ");
    QCOMPARE(output.size(), 1);
    const QString sender = output[0].section("SIGTERM from ", 1).section("\\n", 0, 0);
    QVERIFY2(sender.toLongLong() > 0 && sender.toLongLong() != run.pid, qPrintable(output[0]));
    // SIGTERM at the limit, SIGKILL 5 s later.
    QVERIFY2(Times(run).value(0) >= 6500 && Times(run).value(0) < 15000,
             qPrintable(run.results.join(' ')));
}

void TestAuthorizationMacos::forgedReportLines_data() {
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<bool>("leak");  // the Mac's sh shows the token on its command line
    QTest::addColumn<QString>("limitMs");
    QTest::addColumn<qint64>("minimumMs");
    QTest::addColumn<QStringList>("lines");  // ERROR and WARN
    const QString ended =
        "[ERROR] Probe: tool /usr/bin/find did not finish within the time "
        "limit of 1500 ms and was ended";
    // "<word> exit 0" for each word of its parent's command line, then exit 1 3 s later.
    QTest::newRow("forged exit") << "forge-exit" << false << "20000" << qint64(3000)
                                 << QStringList{
                                        "[ERROR] Probe: tool /usr/bin/find exited with status 1"};
    // "<word> pid <victim>", then it outlives SIGTERM past the limit until SIGKILL.
    QTest::newRow("forged pid") << "forge-pid" << false << "1500" << qint64(6500)
                                << QStringList{ended};
    // Even with the token, a pid line after the script's own is ignored, and no pid is
    // signalled by the program anyway.
    QTest::newRow("leaked token, forged pid")
        << "forge-pid" << true << "1500" << qint64(6500)
        << QStringList{"[WARN] Probe: tool /usr/bin/find: 1 further pid or exit lines ignored",
                       ended};
}

// The run's token is on no command line: report lines a tool made from what its parent's
// command line shows are only its output. Its own end counts, and no other process is signalled.
void TestAuthorizationMacos::forgedReportLines() {
    QFETCH(QString, behaviour);
    QFETCH(bool, leak);
    QFETCH(QString, limitMs);
    QFETCH(qint64, minimumMs);
    QFETCH(QStringList, lines);
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"grant"}));
    if (leak) {
        // Hands the token on to the real sh as its $0, where every process can read it.
        QVERIFY(Sorvane::Test::AsRootDo(
            [&] { return QFile::copy(mac.At("bin/sh"), mac.At("bin/sh.real")); }));
        QVERIFY(mac.ReplaceTool("bin/sh",
                                "#!/bin/sh -p\nIFS= read -r t\np=$1 c=$2 s=$3\nshift 4\n"
                                "printf '%s\\n' \"$t\" | \"$0.real\" \"$p\" \"$c\" "
                                "\"$s\" \"$t\" \"$@\"\n"));
    }
    QProcess victim;
    victim.start("/bin/sleep", {"120"});
    QVERIFY(victim.waitForStarted());
    const QString number =
        behaviour == "forge-pid" ? QString::number(victim.processId()) : QStringLiteral("3000");
    QVERIFY(mac.Fixture({"behave-tool", mac.Root(), "find", behaviour, number}));
    qputenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS", limitMs.toUtf8());
    const ProbeRun run =
        Probe({"run", "/usr/bin/find", "5", mac.At("Applications/"), "-type", "d", "-name", "x"});
    qunsetenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS");
    const bool victimLives = !victim.waitForFinished(200);
    victim.kill();
    victim.waitForFinished();
    QVERIFY(victimLives);
    QCOMPARE(Runs(run), QStringList{"run=false"});
    QVERIFY2(Times(run).value(0) >= minimumMs, qPrintable(run.results.join(' ')));
    QCOMPARE(run.log.filter(QRegularExpression("^\\[(ERROR|WARN)\\]")), lines);
    // The forged lines are the tool's output.
    const QRegularExpression forged(
        "^\\[TRACE\\] Probe: tool output: .*\\\\n-c (exit 0|pid [0-9]+)\\\\n");
    QCOMPARE(run.log.filter(forged).size(), 1);
}

// Once the tool has ended, its watchdog and the watchdog's sleep are gone too.
void TestAuthorizationMacos::fastToolLeavesNoWatchdog() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"grant"}));
    qputenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS", "60000");
    const ProbeRun run =
        Probe({"run", "/usr/bin/find", "5", mac.At("Applications/"), "-type", "d", "-name", "x",
               "alive", mac.At("bin/sleep"), "2000", "alive", mac.At("bin/sh"), "2000"});
    qunsetenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS");
    QCOMPARE(run.results.filter(QRegularExpression("^(run|alive)=")),
             (QStringList{"run=true", "alive=0", "alive=0"}));
}

// 100 MiB of output: the step ends with the tool, the program's memory stays flat, and the log
// keeps the first and last 64 KiB and says how much it left out.
void TestAuthorizationMacos::floodedOutputIsBoundedAndReadInLinearTime() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"grant"}));
    QVERIFY(mac.Fixture({"behave-tool", mac.Root(), "find", "flood", "100"}));
    QVERIFY(
        Sorvane::Test::AsRootDo([&] { return QDir().mkpath(mac.At("Applications/Tool.app")); }));
    qputenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS", "90000");
    const ProbeRun run = Probe({"memory", "run", "/usr/bin/find", "5", mac.At("Applications/"),
                                "-type", "d", "-name", "Tool.app", "memory"});
    qunsetenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS");
    QCOMPARE(Runs(run), QStringList{"run=true"});
    QVERIFY2(Times(run).value(0, -1) >= 0 && Times(run).value(0) < 60000,
             qPrintable(run.results.join(' ')));
    const QStringList peaks = run.results.filter("hwm=");
    QCOMPARE(peaks.size(), 2);
    const qint64 growthKib = peaks[1].mid(4).toLongLong() - peaks[0].mid(4).toLongLong();
    QVERIFY2(growthKib < 32 * 1024, qPrintable(peaks.join(' ')));

    const QStringList lines = run.log.filter("[TRACE] Probe: tool output: ");
    QCOMPARE(lines.size(), 1);
    const QString& line = lines[0];
    QVERIFY2(line.size() < 3 * 64 * 1024, qPrintable(QString::number(line.size())));
    QVERIFY(line.startsWith("[TRACE] Probe: tool output: flood: ....."));
    const QString found = mac.At("Applications/") + "/Tool.app\\n";
    QVERIFY2(line.endsWith(found), qPrintable(line.right(300)));
    const QRegularExpressionMatch leftOut =
        QRegularExpression("\\\\n\\[(\\d+) bytes left out\\]\\\\n").match(line);
    QVERIFY(leftOut.hasMatch());
    const qint64 total = 100 * 1024 * 1024 + found.size() - 1;  // one "\n" written as two
    QCOMPARE(leftOut.captured(1).toLongLong(), total - 2 * 64 * 1024);
}

void TestAuthorizationMacos::toolsThatFinishWhileThePipeStaysOpen_data() {
    QTest::addColumn<QString>("behaviour");
    // Its helper holds the output long after the tool has exited 0.
    QTest::newRow("helper holding the output") << "helper";
    // It reads its standard input, which is the pipe, to the end.
    QTest::newRow("tool reading its input") << "stdin";
}

// The step ends with the tool, well before the limit.
void TestAuthorizationMacos::toolsThatFinishWhileThePipeStaysOpen() {
    QFETCH(QString, behaviour);
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"grant"}));
    QVERIFY(mac.Fixture({"behave-tool", mac.Root(), "find", behaviour, "40000"}));
    QVERIFY(mac.MakeFolder("Applications/Tool.app"));
    qputenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS", "30000");
    const ProbeRun run = Probe(
        {"run", "/usr/bin/find", "5", mac.At("Applications/"), "-type", "d", "-name", "Tool.app"});
    qunsetenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS");
    QCOMPARE(Runs(run), QStringList{"run=true"});
    QVERIFY2(Times(run).value(0, -1) >= 0 && Times(run).value(0) < 20000,
             qPrintable(run.results.join(' ')));
    QCOMPARE(
        run.log.filter("[TRACE] Probe: tool output: "),
        QStringList{"[TRACE] Probe: tool output: " + mac.At("Applications/") + "/Tool.app\\n"});
}

// The right lasts the Mac's credential time; a privileged step after it asks again, and a
// cancel then fails the step like any refusal.
void TestAuthorizationMacos::expiredRightIsAskedForAgain() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"grant", "grant", "cancel"}));
    QVERIFY(mac.Fixture({"credential-timeout", mac.Root(), "1"}));
    const QStringList find{"run", "/usr/bin/find", "5", mac.At("Applications/"), "-type",
                           "d",   "-name",         "x"};
    const ProbeRun run = Probe(find + QStringList{"sleep", "1600"} + find + find +
                               QStringList{"sleep", "1600"} + find);
    QCOMPARE(Runs(run), (QStringList{"run=true", "run=true", "run=true", "run=false"}));
    QCOMPARE(Events(mac),
             (QStringList{"request:grant", "launch:find:0", "request:grant", "launch:find:0",
                          "launch:find:0", "request:cancel", "launch:find:-60006", "free:8"}));
    QCOMPARE(run.log.filter(QRegularExpression("^\\[(ERROR|WARN)\\]")),
             (QStringList{"[ERROR] Probe: Authorization error: -60006",
                          "[WARN] Authorization: the user cancelled the administrator password "
                          "request, status -60006"}));
}

// A launch refused in the trampoline leaves that child behind: it is collected, and the next
// configuration's step has its own outcome.
void TestAuthorizationMacos::failedLaunchLeavesNoStatusForTheNextStep() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"grant", "cancel", "grant"}));
    QVERIFY(mac.Fixture({"credential-timeout", mac.Root(), "1"}));
    const QStringList find{"run", "/usr/bin/find", "5", mac.At("Applications/"), "-type",
                           "d",   "-name",         "x"};
    const ProbeRun run =
        Probe(find +
              QStringList{"sleep", "1600", "run", "/usr/bin/security", "3", "add-trusted-cert",
                          "-d", "", "zombies", "configuration"} +
              find + QStringList{"zombies"});
    QCOMPARE(Runs(run), (QStringList{"run=true", "run=false", "run=true"}));
    // Each launch collected the child it left, the refused one too.
    QCOMPARE(run.results.filter("zombies="), (QStringList{"zombies=0", "zombies=0"}));
    QCOMPARE(Events(mac),
             (QStringList{"request:grant", "launch:find:0", "request:cancel",
                          "launch:security:-60006", "request:grant", "launch:find:0", "free:8"}));
}

// The right expired and the user cancelled the new request: the configuration's later
// privileged steps fail without a question, and the next configuration asks again.
void TestAuthorizationMacos::refusalAfterExpiryEndsTheConfigurationsQuestions() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"grant", "cancel", "grant"}));
    QVERIFY(mac.Fixture({"credential-timeout", mac.Root(), "1"}));
    const QString cpconfig = mac.At("opt/cprocsp/sbin/cpconfig");
    {
        // What the crypto-provider's package installs is root's.
        Sorvane::Test::AsRoot root;
        QVERIFY(QDir().mkpath(QFileInfo(cpconfig).path()));
        QVERIFY(QFile::copy(QStringLiteral(SORVANE_STANDIN_TOOLS_DIR) + "/cpconfig", cpconfig));
    }
    const QStringList find{"run", "/usr/bin/find", "5", mac.At("Applications/"), "-type",
                           "d",   "-name",         "x"};
    const ProbeRun run = Probe(QStringList{"configuration"} + find + QStringList{"sleep", "1600"} +
                               find + QStringList{"install", server_.Url("/csp.pkg"), "configure"} +
                               find + QStringList{"configuration"} + find);
    QCOMPARE(run.results.filter(QRegularExpression("^(run|install|configure)=")),
             (QStringList{"run=true", "run=false", "install=2", "configure=4", "run=false",
                          "run=true"}));
    QCOMPARE(Events(mac),
             (QStringList{"request:grant", "launch:find:0", "request:cancel", "launch:find:-60006",
                          "request:grant", "launch:find:0", "free:8"}));
    QCOMPARE(run.log.filter(QRegularExpression("Authorization error|^\\[WARN\\]")),
             (QStringList{"[ERROR] Probe: Authorization error: -60006",
                          "[WARN] Authorization: the user cancelled the administrator password "
                          "request, status -60006",
                          "[ERROR] InstallPackage: Authorization error: -60006",
                          "[ERROR] CryptoProPlugAddTrustedSites: Authorization error: -60006",
                          "[ERROR] Probe: Authorization error: -60006"}));
}

QTEST_GUILESS_MAIN(TestAuthorizationMacos)
#include "tst_authorization_macos.moc"
