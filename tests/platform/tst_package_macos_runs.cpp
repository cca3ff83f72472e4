// Several runs of the program on one simulated Mac, each a process of its own: what one run
// leaves or does while another configures.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <memory>

#include "tests/platform/mac_fixture.h"
#include "tests/support/http_server.h"
#include "tests/support/privilege.h"
#include "tests/support/test_log.h"

using Sorvane::Test::MacFixture;

class TestPackageMacosRuns : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void endedRunsStagingRemoved();
    void twoCopiesAtOnce();

private:
    QString Www(const QString& name) const { return mac_.Scratch("www/" + name); }
    QString Staging() const { return mac_.At("Library/Application Support/Sorvane/Staging"); }
    void StartProbe(QProcess* probe, const QStringList& arguments) const;
    static QStringList Output(QProcess* probe);

    std::unique_ptr<QTemporaryDir> data_;
    // The probe as the user runs it, wherever the build lies.
    QString probe_;
    QString probeFolder_;
    MacFixture mac_;
    Sorvane::Test::HttpServer server_;
};

void TestPackageMacosRuns::initTestCase() {
    data_ = Sorvane::Test::UseTempDataDir();
    QVERIFY(data_);
    probe_ = Sorvane::Test::UserReachableCopy(QStringLiteral(SORVANE_PACKAGE_PROBE), &probeFolder_);
    QVERIFY(!probe_.isEmpty());
    QVERIFY(mac_.Create({"grant"}));
    QVERIFY(QDir().mkpath(Www(QString())));
    QVERIFY(server_.Start(Www(QString())));
}

void TestPackageMacosRuns::cleanupTestCase() {
    Sorvane::Test::AsRoot root;
    QDir(probeFolder_).removeRecursively();
}

void TestPackageMacosRuns::StartProbe(QProcess* probe, const QStringList& arguments) const {
    probe->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe->start(probe_, arguments);
    QVERIFY(probe->waitForStarted(30000));
}

QStringList TestPackageMacosRuns::Output(QProcess* probe) {
    if (!probe->waitForFinished(120000)) {
        probe->kill();
        probe->waitForFinished();
    }
    QStringList lines = QString::fromUtf8(probe->readAllStandardOutput()).split('\n');
    lines.removeAll(QString());
    return lines;
}

// A run's first staging step removes what runs that ended left, never a running one's.
void TestPackageMacosRuns::endedRunsStagingRemoved() {
    QProcess ended;
    ended.start("true", QStringList());
    QVERIFY(ended.waitForStarted());
    const QString endedPid = QString::number(ended.processId());
    QVERIFY(ended.waitForFinished());
    // pid 1 always runs; a name that is no pid is not a run's. Root made them all.
    for (const QString& name : {endedPid, QString("1"), QString("notes")}) {
        Sorvane::Test::AsRoot root;
        QVERIFY(QDir().mkpath(Staging() + "/" + name));
        QFile file(Staging() + "/" + name + "/left.pkg");
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(mac_.MakeSignedPkg(Www("Sweep.pkg"), {"org.sweep=1.0"}));

    QProcess probe;
    StartProbe(&probe, {server_.Url("/Sweep.pkg"), "Sweep.pkg", "", "", "org.sweep"});
    const QStringList output = Output(&probe);
    QVERIFY2(output.contains("install=0"), qPrintable(output.join('\n')));
    QVERIFY(!QFileInfo::exists(Staging() + "/" + endedPid));
    QVERIFY(QFileInfo::exists(Staging() + "/1/left.pkg"));
    QVERIFY(QFileInfo::exists(Staging() + "/notes/left.pkg"));
    Sorvane::Test::AsRoot root;
    QVERIFY(QDir(Staging() + "/1").removeRecursively());
    QVERIFY(QDir(Staging() + "/notes").removeRecursively());
}

// A second copy that starts while the first installs from the same mount point waits for it:
// neither detaches the other's image, both install.
void TestPackageMacosRuns::twoCopiesAtOnce() {
    QVERIFY(mac_.MakeSignedPkg(mac_.Scratch("Both.pkg"), {"org.both=1.0"}));
    QVERIFY(mac_.Fixture({"dmg", Www("Both.dmg"), "--volume", "Both", "--add",
                          "Both.pkg=" + mac_.Scratch("Both.pkg")}));
    QVERIFY(mac_.Fixture({"behave-tool", mac_.Root(), "installer", "delay", "5000"}));
    const QStringList arguments{server_.Url("/Both.dmg"), "Both.dmg", "/Volumes/Both", "Both.pkg",
                                "org.both"};
    const int installers = mac_.Launches("/usr/sbin/installer").size();

    QProcess first;
    StartProbe(&first, arguments);
    QElapsedTimer clock;
    clock.start();
    while (mac_.Launches("/usr/sbin/installer").size() == installers && clock.elapsed() < 60000 &&
           first.state() == QProcess::Running) {
        QThread::msleep(50);
    }
    QProcess second;
    StartProbe(&second, arguments);
    const QStringList one = Output(&first);
    const QStringList two = Output(&second);
    QVERIFY(mac_.Fixture({"behave-tool", mac_.Root(), "installer"}));

    for (const QStringList& output : {one, two}) {
        QVERIFY2(output.contains("install=0"), qPrintable(output.join('\n')));
        QCOMPARE(output.filter("[ERROR]"), QStringList());
    }
    QVERIFY2(two.contains("log: [WARN] Installing: another copy of the program is configuring this "
                          "Mac; waiting for it"),
             qPrintable(two.join('\n')));
    QCOMPARE(mac_.Launches("/usr/sbin/installer").size(), installers + 2);
    QCOMPARE(QDir(mac_.At("Volumes")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestPackageMacosRuns)
#include "tst_package_macos_runs.moc"
