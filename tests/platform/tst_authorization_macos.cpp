// The administrator right over whole runs: each scenario runs authorization_probe, a process
// of its own, against a fresh simulated Mac whose scripted answers stand for the user.
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QtTest>

#include "tests/platform/mac_fixture.h"
#include "tests/support/http_server.h"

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

    void grantedOnceForTheRun();
    void cancelledThenAskedAgain();
    void refusedIsNeverFreed();
    void failingToolFails();
    void askedAgainOncePerConfiguration();

private:
    ProbeRun Probe(const QStringList& steps) const;
    bool PrepareMac(MacFixture& mac, const QStringList& answers) const;
    static QStringList Events(const MacFixture& mac);

    Sorvane::Test::HttpServer server_;
    QTemporaryDir www_;
};

void TestAuthorizationMacos::initTestCase() {
    QVERIFY(www_.isValid());
    QVERIFY(server_.Start(www_.path()));
}

bool TestAuthorizationMacos::PrepareMac(MacFixture& mac, const QStringList& answers) const {
    if (!mac.Create(answers)) {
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
    process.start(QStringLiteral(SORVANE_AUTHORIZATION_PROBE), steps);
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
    // Root makes its folders and the run's own, stages the package, installs the staged copy
    // and removes the run's folder.
    QCOMPARE(Events(mac), (QStringList{"request:grant", "launch:mkdir:0", "launch:mkdir:0",
                                       "launch:mkdir:0", "launch:cp:0", "launch:installer:0",
                                       "launch:rm:0", "launch:cpconfig:0", "free:8"}));
    QCOMPARE(mac.Launches("/opt/cprocsp/sbin/cpconfig").value(0),
             (QStringList{"-ini", "\\config\\cades\\trustedsites", "-add", "multistring",
                          "TrustedSites", "https://a.example", "https://b.example"}));
}

void TestAuthorizationMacos::cancelledThenAskedAgain() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"cancel", "grant"}));
    const QString cpconfig = mac.At("opt/cprocsp/sbin/cpconfig");
    QVERIFY(QDir().mkpath(QFileInfo(cpconfig).path()));
    QVERIFY(QFile::copy(QStringLiteral(SORVANE_STANDIN_TOOLS_DIR) + "/cpconfig", cpconfig));

    const ProbeRun run =
        Probe({"install", server_.Url("/csp.pkg"), "ref", "configure", "configure"});
    QCOMPARE(run.results, (QStringList{"install=2", "ref=null", "configure=4", "configure=0"}));
    // The cancelled request is not repeated by the installation nor by the first status query;
    // the second query asks again.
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
    const ProbeRun run = Probe({"status", "ref", "status"});
    QCOMPARE(run.results, (QStringList{"status=-60005", "ref=null", "status=-60005"}));
    QCOMPARE(Events(mac), (QStringList{"request:deny", "request:deny"}));
}

void TestAuthorizationMacos::failingToolFails() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"grant"}));
    const ProbeRun run = Probe({"failing-tool"});
    QCOMPARE(run.results, QStringList{"failing-tool=false"});
    // The pipe carries standard output only: the usage text on standard error is not there,
    // the exit status is.
    QCOMPARE(run.log,
             (QStringList{"[TRACE] Probe: tool output: ",
                          "[ERROR] Probe: tool /usr/sbin/installer exited with status 1"}));
    QCOMPARE(Events(mac), (QStringList{"request:grant", "launch:installer:0", "free:8"}));
}

// A refused or cancelled request is asked again at the first privileged step of the next
// configuration, and never a second time within one.
void TestAuthorizationMacos::askedAgainOncePerConfiguration() {
    MacFixture mac;
    QVERIFY(PrepareMac(mac, {"cancel", "deny", "grant"}));
    const QString cpconfig = mac.At("opt/cprocsp/sbin/cpconfig");
    QVERIFY(QDir().mkpath(QFileInfo(cpconfig).path()));
    QVERIFY(QFile::copy(QStringLiteral(SORVANE_STANDIN_TOOLS_DIR) + "/cpconfig", cpconfig));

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

QTEST_GUILESS_MAIN(TestAuthorizationMacos)
#include "tst_authorization_macos.moc"
