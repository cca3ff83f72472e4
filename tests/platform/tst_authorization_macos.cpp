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

constexpr char kAdminRight[] = "system.privilege.admin";

struct ProbeRun {
    QStringList results;  // "step=value"
    QStringList log;      // "[LEVEL] text"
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

    void silentToolPastItsLimitThenFailingTool();
    void toolsThatFinishWhileThePipeStaysOpen_data();
    void toolsThatFinishWhileThePipeStaysOpen();
    void expiredRightIsAskedForAgain();
    void failedLaunchLeavesNoStatusForTheNextStep();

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

// Whether a process of this program still runs from `path`.
static bool Running(const QString& path) {
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == path) {
            return true;
        }
    }
    return false;
}

// The record as "request:ANSWER", "launch:TOOL:STATUS" and "free:FLAGS".
QStringList TestAuthorizationMacos::Events(const MacFixture& mac) {
    QStringList events;
    for (const QJsonObject& e : mac.AuthorizationRecord()) {
        const QString kind = e.value("event").toString();
        if (kind == "request") {
            if (e.value("rights").toArray() != QJsonArray{kAdminRight} ||
                e.value("flags").toInt() != 3) {
                events << "request with unexpected rights or flags";
            }
            events << "request:" + e.value("answer").toString();
        } else if (kind == "launch") {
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

// A tool that prints nothing, ignores its closed output and SIGTERM, and would exit 0 later is
// ended by its pid; the next tool's failure is its own, never the first one's late 0.
void TestAuthorizationMacos::silentToolPastItsLimitThenFailingTool() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"grant"}));
    QVERIFY(mac.Fixture({"behave-tool", mac.Root(), "installer", "silent", "6000"}));
    QVERIFY(mac.Fixture({"behave-tool", mac.Root(), "security", "delay", "2500"}));
    qputenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS", "3000");
    const ProbeRun run = Probe({"run", "/usr/sbin/installer", "0", "run", "/usr/bin/security", "3",
                                "add-trusted-cert", "-d", ""});
    qunsetenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS");
    QCOMPARE(Runs(run), (QStringList{"run=false", "run=false"}));
    QCOMPARE(run.log.filter("[ERROR]"),
             (QStringList{"[ERROR] Probe: tool /usr/sbin/installer did not finish within the "
                          "time limit of 3000 ms and was ended",
                          "[ERROR] Probe: tool /usr/bin/security exited with status 1"}));
    QVERIFY(!Running(mac.At("usr/sbin/installer")));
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
// step's outcome is still its own.
void TestAuthorizationMacos::failedLaunchLeavesNoStatusForTheNextStep() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"grant", "cancel", "grant"}));
    QVERIFY(mac.Fixture({"credential-timeout", mac.Root(), "1"}));
    const QStringList find{"run", "/usr/bin/find", "5", mac.At("Applications/"), "-type",
                           "d",   "-name",         "x"};
    const ProbeRun run = Probe(find +
                               QStringList{"sleep", "1600", "run", "/usr/bin/security", "3",
                                           "add-trusted-cert", "-d", "", "zombies"} +
                               find + QStringList{"zombies"});
    QCOMPARE(Runs(run), (QStringList{"run=true", "run=false", "run=true"}));
    // Each launch collected the child it left, the refused one too.
    QCOMPARE(run.results.filter("zombies="), (QStringList{"zombies=0", "zombies=0"}));
    QCOMPARE(Events(mac),
             (QStringList{"request:grant", "launch:find:0", "request:cancel",
                          "launch:security:-60006", "request:grant", "launch:find:0", "free:8"}));
}

QTEST_GUILESS_MAIN(TestAuthorizationMacos)
#include "tst_authorization_macos.moc"
