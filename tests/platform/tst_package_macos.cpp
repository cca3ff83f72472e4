// Detection of packages on simulated Macs: receipts, minimum versions, the application search
// and the failures of the tools it runs.
#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

#include "core/package.h"
#include "platform/macos/package_macos.h"
#include "tests/platform/mac_fixture.h"
#include "tests/support/test_log.h"

using Sorvane::Core::Status;
using Sorvane::Test::MacFixture;

Q_DECLARE_METATYPE(Sorvane::Core::Status)

namespace {

constexpr char kNoEntry[] = "<none>";

// A package as the configuration reader fills it for detection.
std::unique_ptr<Sorvane::Core::Package> MakePackage(const QString& packages, const QString& minimum,
                                                    const QString& pkgName) {
    std::unique_ptr<Sorvane::Core::Package> package = Sorvane::Core::Package::Create();
    package->SetDisplayName("Tool");
    package->SetMinimumRequiredVersion(minimum.toStdString());
    package->SetPkgName(pkgName.toStdString());
    if (packages != QLatin1String(kNoEntry)) {
        package->SetAdditionally({{"packages", packages.toStdString()}});
    }
    return package;
}

}  // namespace

class TestPackageMacos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void detection_data();
    void detection();
    void versions_data();
    void versions();
    void versionLine_data();
    void versionLine();
    void singleSlashOfMacos15_data();
    void singleSlashOfMacos15();
    void toolFailures_data();
    void toolFailures();
    void toolsNeverFromPath_data();
    void toolsNeverFromPath();

    void split_data();
    void split();
    void getStrings();

private:
    std::unique_ptr<QTemporaryDir> data_;
};

void TestPackageMacos::initTestCase() {
    data_ = Sorvane::Test::UseTempDataDir();
    QVERIFY(data_);
}

void TestPackageMacos::detection_data() {
    QTest::addColumn<QStringList>("receipts");  // ID=VERSION
    QTest::addColumn<QString>("packages");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("pkgName");
    QTest::addColumn<QStringList>("folders");  // below Applications/
    QTest::addColumn<Status>("expected");
    QTest::addColumn<QStringList>("lines");

    const QString noEntry = "[ERROR] Detection: packages not found in config";
    const QString found = "[INFO] Detection: find success: /Applications//Tool.app";
    const QString notFound = "[ERROR] Detection: find unsuccess: app not found";
    const QString mismatch = "[ERROR] Detection: find error: found path does not match app name";

    QTest::newRow("no entry, installer package: no search")
        << QStringList() << kNoEntry << ""
        << "Tool.pkg" << QStringList{"Tool.pkg"} << Status::kNotFound << QStringList{noEntry};
    QTest::newRow("no entry, bundle in Applications")
        << QStringList() << kNoEntry << ""
        << "Tool.app" << QStringList{"Tool.app"} << Status::kSuccess << QStringList{noEntry, found};
    QTest::newRow("no entry, bundle missing")
        << QStringList() << kNoEntry << ""
        << "Tool.app" << QStringList{"Other.app"} << Status::kNotFound
        << QStringList{noEntry, notFound};
    QTest::newRow("extension is case-sensitive")
        << QStringList() << kNoEntry << ""
        << "Tool.APP" << QStringList{"Tool.APP"} << Status::kNotFound << QStringList{noEntry};
    QTest::newRow("all receipts present")
        << QStringList{"org.a=1.0", "org.b=2.0"} << "org.a org.b"
        << ""
        << "Tool.pkg" << QStringList() << Status::kSuccess << QStringList();
    QTest::newRow("second identifier missing")
        << QStringList{"org.a=1.0"} << "org.a org.b"
        << ""
        << "Tool.pkg" << QStringList() << Status::kNotFound
        << QStringList{"[INFO] Detection: package org.b not installed"};
    QTest::newRow("first identifier missing, second never examined")
        << QStringList{"org.b=1.0"} << "org.a org.b"
        << ""
        << "Tool.pkg" << QStringList() << Status::kNotFound
        << QStringList{"[INFO] Detection: package org.a not installed"};
    QTest::newRow("identifiers are case-sensitive")
        << QStringList{"org.a=1.0"} << "ORG.A"
        << ""
        << "Tool.pkg" << QStringList() << Status::kNotFound
        << QStringList{"[INFO] Detection: package ORG.A not installed"};
    QTest::newRow("receipt missing, bundle found")
        << QStringList() << "org.a"
        << ""
        << "Tool.app" << QStringList{"Tool.app"} << Status::kSuccess
        << QStringList{"[INFO] Detection: package org.a not installed", found};
    // The search looks only directly below Applications.
    QTest::newRow("bundle only deeper below Applications")
        << QStringList() << "org.a"
        << ""
        << "Tool.app" << QStringList{"Vendor/Tool.app"} << Status::kNotFound
        << QStringList{"[INFO] Detection: package org.a not installed", notFound};
    QTest::newRow("bundle directly below and deeper")
        << QStringList() << "org.a"
        << ""
        << "Tool.app" << QStringList{"Tool.app", "Vendor/Tool.app"} << Status::kSuccess
        << QStringList{"[INFO] Detection: package org.a not installed", found};
    QTest::newRow("pattern matching two bundles")
        << QStringList() << "org.a"
        << ""
        << "*.app" << QStringList{"Tool.app", "Other.app"} << Status::kNotFound
        << QStringList{"[INFO] Detection: package org.a not installed", mismatch};
    // Blank pieces are no identifiers: they never match the empty last line of the receipt list.
    QTest::newRow("two blanks in a row")
        << QStringList{"org.a=1.0", "org.b=1.0"} << "org.a  org.b"
        << ""
        << "Tool.pkg" << QStringList() << Status::kSuccess << QStringList();
    QTest::newRow("blanks only") << QStringList{"org.a=1.0"} << "   "
                                 << ""
                                 << "Tool.pkg" << QStringList() << Status::kNotFound
                                 << QStringList{noEntry};
    QTest::newRow("empty entry") << QStringList{"org.a=1.0"} << ""
                                 << ""
                                 << "Tool.pkg" << QStringList() << Status::kNotFound
                                 << QStringList{noEntry};
    QTest::newRow("blanks only, bundle in Applications")
        << QStringList() << "  "
        << ""
        << "Tool.app" << QStringList{"Tool.app"} << Status::kSuccess << QStringList{noEntry, found};
    QTest::newRow("version below the minimum")
        << QStringList{"org.a=1.4.9"} << "org.a"
        << "1.5"
        << "Tool.pkg" << QStringList() << Status::kNotFound
        << QStringList{
               "[INFO] VersionCheck: version of package org.a (1.4.9)  is lower then "
               "minimum  (1.5) ",
               "[INFO] Detection: package org.a not installed"};
}

void TestPackageMacos::detection() {
    QFETCH(QStringList, receipts);
    QFETCH(QString, packages);
    QFETCH(QString, minimum);
    QFETCH(QString, pkgName);
    QFETCH(QStringList, folders);
    QFETCH(Status, expected);
    QFETCH(QStringList, lines);

    MacFixture mac;
    QVERIFY(mac.Create());
    for (const QString& receipt : receipts) {
        const QStringList parts = receipt.split('=');
        QVERIFY(mac.Fixture({"receipt", mac.Root(), parts[0], parts[1]}));
    }
    for (const QString& folder : folders) {
        QVERIFY(mac.MakeFolder("Applications/" + folder));
    }

    const auto package = MakePackage(packages, minimum, pkgName);
    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->IsInstalled(), expected);
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark), lines);
}

void TestPackageMacos::versions_data() {
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<bool>("reaches");

    QTest::newRow("2.0 reaches 1.5") << "2.0"
                                     << "1.5" << true;
    QTest::newRow("1.10 reaches 1.5: numbers, not texts") << "1.10"
                                                          << "1.5" << true;
    QTest::newRow("1.10 reaches 1.9") << "1.10"
                                      << "1.9" << true;
    QTest::newRow("1.5 reaches 1.5") << "1.5"
                                     << "1.5" << true;
    QTest::newRow("1.4.9 is below 1.5") << "1.4.9"
                                        << "1.5" << false;
    // The shorter list counts as padded with zeros.
    QTest::newRow("1 is below 1.5") << "1"
                                    << "1.5" << false;
    QTest::newRow("1 is below 1.2.1") << "1"
                                      << "1.2.1" << false;
    QTest::newRow("1.2 is below 1.2.1") << "1.2"
                                        << "1.2.1" << false;
    QTest::newRow("1.2 reaches 1.2.0") << "1.2"
                                       << "1.2.0" << true;
    QTest::newRow("1.2.0.0 reaches 1.2") << "1.2.0.0"
                                         << "1.2" << true;
    QTest::newRow("1.3 reaches 1.2.9") << "1.3"
                                       << "1.2.9" << true;
    // A piece that is not wholly a number counts as 0.
    QTest::newRow("3-beta counts as 0") << "3-beta"
                                        << "1" << false;
    QTest::newRow("1.x.5 reaches 1.0.5") << "1.x.5"
                                         << "1.0.5" << true;
    QTest::newRow("beyond 64 bits counts as 0") << "18446744073709551616"
                                                << "1" << false;
    QTest::newRow("largest 64-bit number") << "18446744073709551615"
                                           << "18446744073709551614" << true;
}

void TestPackageMacos::versions() {
    QFETCH(QString, installed);
    QFETCH(QString, minimum);
    QFETCH(bool, reaches);

    MacFixture mac;
    QVERIFY(mac.Create());
    QVERIFY(mac.Fixture({"receipt", mac.Root(), "org.v", installed}));
    const auto package = MakePackage("org.v", minimum, "Tool.pkg");
    auto* macPackage = dynamic_cast<Sorvane::Platform::Package*>(package.get());
    QVERIFY(macPackage);

    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(macPackage->checkMinimumRequiredVersion("org.v"), reaches);
    const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
    if (reaches) {
        QCOMPARE(lines, QStringList());
    } else {
        QCOMPARE(lines,
                 QStringList{QString("[INFO] VersionCheck: version of package org.v (%1)  is "
                                     "lower then minimum  (%2) ")
                                 .arg(installed, minimum)});
    }
    QCOMPARE(package->IsInstalled(), reaches ? Status::kSuccess : Status::kNotFound);
}

void TestPackageMacos::versionLine_data() {
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<bool>("reaches");
    QTest::addColumn<QStringList>("lines");

    const QString missing = "[ERROR] VersionCheck: version property of package org.v not found";
    QTest::newRow("blanks around the value")
        << QByteArray("package-id: org.v\nversion:   2.0  \t\nvolume: /\n") << true
        << QStringList();
    QTest::newRow("capital V is not the version line")
        << QByteArray("Version: 2.0\n") << false << QStringList{missing};
    QTest::newRow("a further colon in the value")
        << QByteArray("version: 2.0:1\n") << false << QStringList{missing};
    QTest::newRow("the first version line decides")
        << QByteArray("version: 1.0\nversion: 2.0\n") << false
        << QStringList{
               "[INFO] VersionCheck: version of package org.v (1.0)  is lower then minimum "
               " (1.5) "};
    QTest::newRow("no output") << QByteArray() << false << QStringList{missing};
}

void TestPackageMacos::versionLine() {
    QFETCH(QByteArray, info);
    QFETCH(bool, reaches);
    QFETCH(QStringList, lines);

    MacFixture mac;
    QVERIFY(mac.Create());
    QFile infoFile(mac.Scratch("info.txt"));
    QVERIFY(infoFile.open(QIODevice::WriteOnly));
    infoFile.write(info);
    infoFile.close();
    QVERIFY(mac.ReplaceTool("usr/sbin/pkgutil",
                            "#!/bin/sh\n[ \"$1\" = --info ] && [ \"$2\" = org.v ] && exec cat '" +
                                infoFile.fileName().toUtf8() + "'\nexit 9\n"));

    const auto package = MakePackage("org.v", "1.5", "Tool.pkg");
    auto* macPackage = dynamic_cast<Sorvane::Platform::Package*>(package.get());
    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(macPackage->checkMinimumRequiredVersion("org.v"), reaches);
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark), lines);
}

void TestPackageMacos::singleSlashOfMacos15_data() {
    QTest::addColumn<QString>("macos");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<Status>("expected");
    QTest::addColumn<QString>("line");
    QTest::newRow("macOS 14") << "14.6"
                              << "Tool.app" << Status::kSuccess
                              << "[INFO] Detection: find success: /Applications//Tool.app";
    QTest::newRow("macOS 15") << "15.1"
                              << "Tool.app" << Status::kSuccess
                              << "[INFO] Detection: find success: /Applications/Tool.app";
    QTest::newRow("macOS 15, missing")
        << "15.1"
        << "Other.app" << Status::kNotFound << "[ERROR] Detection: find unsuccess: app not found";
}

// From macOS 15 on find no longer doubles the slash after "/Applications/".
void TestPackageMacos::singleSlashOfMacos15() {
    QFETCH(QString, macos);
    QFETCH(QString, folder);
    QFETCH(Status, expected);
    QFETCH(QString, line);
    MacFixture mac;
    QVERIFY(mac.Create());
    QVERIFY(mac.Fixture({"macos-version", mac.Root(), macos}));
    QVERIFY(mac.MakeFolder("Applications/" + folder));
    const auto package = MakePackage(kNoEntry, "", "Tool.app");
    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->IsInstalled(), expected);
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
             (QStringList{"[ERROR] Detection: packages not found in config", line}));
}

void TestPackageMacos::toolFailures_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QByteArray>("script");  // empty: the tool is removed from the Mac
    QTest::addColumn<QString>("packages");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<Status>("expected");
    QTest::addColumn<QStringList>("lines");

    const QString notInstalled = "[INFO] Detection: package org.tool not installed";
    const QString found = "[INFO] Detection: find success: /Applications//Tool.app";

    // No application search follows, although the bundle is there.
    QTest::newRow("receipt list not started")
        << "pkgutil" << QByteArray() << "org.tool"
        << "" << Status::kNotFound
        << QStringList{
               "[ERROR] Detection: Could not start pkgutil execvp: No such file or directory"};
    // Every identifier counts as missing; the application search still runs.
    QTest::newRow("receipt list fails")
        << "pkgutil" << QByteArray("#!/bin/sh\necho org.tool\nexit 3\n") << "org.tool"
        << "" << Status::kSuccess
        << QStringList{"[ERROR] Detection: pkgutil failed Unknown error exitCode: 3", notInstalled,
                       found};
    QTest::newRow("receipt list crashes after printing")
        << "pkgutil" << QByteArray("#!/bin/sh\necho org.tool\nkill -SEGV $$\n") << "org.tool"
        << "" << Status::kSuccess
        << QStringList{"[ERROR] Detection: pkgutil failed Process crashed exitCode: 11",
                       notInstalled, found};
    QTest::newRow("receipt details fail")
        << "pkgutil"
        << QByteArray(
               "#!/bin/sh\n[ \"$1\" = --pkgs ] && echo org.tool && exit 0\n"
               "echo 'version: 9'\nexit 1\n")
        << "org.tool"
        << "1.0" << Status::kSuccess
        << QStringList{
               "[ERROR] VersionCheck: pkgutil --info org.tool failed Unknown error exitCode: 1",
               "[ERROR] VersionCheck: version property of package org.tool not found", notInstalled,
               found};
    QTest::newRow("folder search fails")
        << "find" << QByteArray("#!/bin/sh\nexit 2\n") << "org.tool"
        << "" << Status::kNotFound
        << QStringList{notInstalled, "[ERROR] Detection: find failed Unknown error exitCode: 2"};
    QTest::newRow("folder search crashes")
        << "find" << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << "org.tool"
        << "" << Status::kNotFound
        << QStringList{notInstalled, "[ERROR] Detection: find failed Process crashed exitCode: 11"};
    // BSD find exits with 1 after a folder it cannot read, having printed the match.
    QTest::newRow("folder search prints the bundle and exits with 1")
        << "find"
        << QByteArray(
               "#!/bin/sh\necho \"$1/Tool.app\"\necho \"find: $1/Locked: Permission "
               "denied\" >&2\nexit 1\n")
        << "org.tool"
        << "" << Status::kSuccess << QStringList{notInstalled, found};
    QTest::newRow("folder search exits with 1 without the bundle")
        << "find" << QByteArray("#!/bin/sh\nexit 1\n") << "org.tool"
        << "" << Status::kNotFound
        << QStringList{notInstalled, "[ERROR] Detection: find failed Unknown error exitCode: 1"};
    QTest::newRow("folder search not started")
        << "find" << QByteArray() << "org.tool"
        << "" << Status::kNotFound << QStringList{notInstalled};
    // A configured identifier never reaches pkgutil as an option.
    QTest::newRow("identifier that looks like an option")
        << "pkgutil"
        << QByteArray(
               "#!/bin/sh\n[ \"$1\" = --pkgs ] && echo --help && exit 0\n"
               "echo 'version: 9'\n")
        << "--help"
        << "1.0" << Status::kSuccess
        << QStringList{"[ERROR] VersionCheck: refused package identifier --help",
                       "[INFO] Detection: package --help not installed", found};
}

void TestPackageMacos::toolFailures() {
    QFETCH(QString, tool);
    QFETCH(QByteArray, script);
    QFETCH(QString, packages);
    QFETCH(QString, minimum);
    QFETCH(Status, expected);
    QFETCH(QStringList, lines);

    MacFixture mac;
    QVERIFY(mac.Create());
    QVERIFY(mac.MakeFolder("Applications/Tool.app"));
    if (script.isEmpty()) {
        // The host's tool of that name stays on PATH: it must not stand in.
        QVERIFY(mac.RemoveAt(MacFixture::ToolPath(tool)));
    } else {
        QVERIFY(mac.ReplaceTool(MacFixture::ToolPath(tool), script));
    }

    const auto package = MakePackage(packages, minimum, "Tool.app");
    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(package->IsInstalled(), expected);
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark), lines);
}

void TestPackageMacos::toolsNeverFromPath_data() {
    QTest::addColumn<QString>("tool");
    QTest::newRow("pkgutil") << "pkgutil";
    QTest::newRow("find") << "find";
}

// A tool of the same name earlier on PATH would answer for the Mac's own.
void TestPackageMacos::toolsNeverFromPath() {
    QFETCH(QString, tool);
    MacFixture mac;
    QVERIFY(mac.Create());
    const QString marker = mac.Scratch("ran");
    QVERIFY(mac.AddTool(tool, "#!/bin/sh\ntouch '" + marker.toUtf8() +
                                  "'\necho org.tool\necho /Applications//Tool.app\n"));

    const auto package = MakePackage("org.tool", "", "Tool.app");
    QCOMPARE(package->IsInstalled(), Status::kNotFound);
    QVERIFY(!QFileInfo::exists(marker));
}

void TestPackageMacos::split_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("blanks around and between") << "  a  b " << QStringList{"a", "b"};
    QTest::newRow("empty text") << "" << QStringList();
    QTest::newRow("separators only") << "   " << QStringList();
    QTest::newRow("one piece") << "https://a.example" << QStringList{"https://a.example"};
    QTest::newRow("order kept, duplicates kept") << "b a a" << QStringList{"b", "a", "a"};
}

void TestPackageMacos::split() {
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QStringList got;
    for (const std::string& piece : Sorvane::Platform::Split(text.toStdString(), ' ')) {
        got << QString::fromStdString(piece);
    }
    QCOMPARE(got, pieces);
}

void TestPackageMacos::getStrings() {
    const auto package = MakePackage(kNoEntry, "", "Tool.pkg");
    package->SetAdditionally({{"trustedSites", " https://b  https://a "}});
    auto* macPackage = dynamic_cast<Sorvane::Platform::Package*>(package.get());
    QCOMPARE(macPackage->GetStrings("trustedSites"),
             (std::vector<std::string>{"https://b", "https://a"}));
    QVERIFY(macPackage->GetStrings("packages").empty());
}

QTEST_GUILESS_MAIN(TestPackageMacos)
#include "tst_package_macos.moc"
