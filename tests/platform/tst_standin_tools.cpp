// The simulated Mac's tools run as child processes: pkgutil, installer, hdiutil, find,
// cpconfig and open, on their main paths and failures.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

#include "simulated_mac.h"

using Sorvane::Tests::Fixture;
using Sorvane::Tests::ReadAll;
using Sorvane::Tests::Run;
using Sorvane::Tests::RunProgram;
using Sorvane::Tests::SimulatedMac;

namespace {

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file below a folder, relative, sorted: what a failed step must leave unchanged.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDir base(folder);
    std::function<void(const QString&)> walk = [&](const QString& at) {
        for (const QFileInfo& info : QDir(at).entryInfoList(
                 QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                 QDir::Name)) {
            files << base.relativeFilePath(info.filePath());
            if (info.isDir() && !info.isSymLink()) {
                walk(info.filePath());
            }
        }
    };
    walk(folder);
    return files;
}

}  // namespace

class TstStandinTools : public QObject {
    Q_OBJECT

private slots:
    void pkgutilListsReceiptsAndVersions() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        const QString pkgutil = QStringLiteral("usr/sbin/pkgutil");
        Run empty = mac.Tool(pkgutil, {"--pkgs"});
        QCOMPARE(empty.code, 0);
        QCOMPARE(empty.out, QByteArray());
        SORVANE_FIXTURE({"receipt", mac.Root(), "org.b.driver", "1.10"});
        SORVANE_FIXTURE({"receipt", mac.Root(), "org.a.plugin", "3.0-beta"});
        SORVANE_FIXTURE(
            {"receipt", mac.Root(), "org.b.driver", "1.12"});  // replaces, keeps its place
        Run pkgs = mac.Tool(pkgutil, {"--pkgs"});
        QCOMPARE(pkgs.code, 0);
        QCOMPARE(pkgs.out, QByteArray("org.b.driver\norg.a.plugin\n"));
        Run info = mac.Tool(pkgutil, {"--info", "org.b.driver"});
        QCOMPARE(info.code, 0);
        QCOMPARE(info.Lines().mid(0, 2),
                 QStringList({"package-id: org.b.driver", "version: 1.12"}));
        for (const QString& line : info.Lines()) {
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral("^[a-z-]+: [^:]*$"))),
                     qPrintable(line));
        }
        Run unknown =
            mac.Tool(pkgutil, {"--info", "org.B.driver"});  // identifiers are case-sensitive
        QVERIFY(unknown.code != 0);
        QCOMPARE(unknown.out, QByteArray());
        QVERIFY(mac.Tool(pkgutil, {"--files", "org.b.driver"}).code != 0);
    }

    void pkgutilChecksSignatures() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        const QString signer = mac.Scratch("signer.der");
        SORVANE_FIXTURE({"cert", signer, "--cn", "Package Signer"});
        const QString signedPkg = mac.Scratch("signed.pkg");
        const QString unsignedPkg = mac.Scratch("unsigned.pkg");
        const QString tampered = mac.Scratch("tampered.pkg");
        const QString payload = mac.Scratch("payload.txt");
        QVERIFY(WriteAll(payload, "original"));
        SORVANE_FIXTURE({"pkg", signedPkg, "--receipt", "org.x=1", "--add", "etc/x.txt=" + payload,
                         "--sign-cert", signer, "--sign-key", signer + ".key"});
        SORVANE_FIXTURE(
            {"pkg", unsignedPkg, "--receipt", "org.x=1", "--add", "etc/x.txt=" + payload});
        QByteArray bytes = ReadAll(signedPkg);
        bytes.replace("original", "modified");
        QVERIFY(WriteAll(tampered, bytes));

        const struct {
            QString path;
            int code;
            const char* status;
        } cases[] = {{signedPkg, 0, "   Status: signed"},
                     {unsignedPkg, 1, "   Status: no signature"},
                     {tampered, 1, "   Status: invalid signature"}};
        for (const auto& c : cases) {
            Run run = mac.Tool("usr/sbin/pkgutil", {"--check-signature", c.path});
            QCOMPARE(run.code, c.code);
            QVERIFY2(run.Lines().contains(QString::fromLatin1(c.status)), run.out.constData());
        }
        QVERIFY(mac.Tool("usr/sbin/pkgutil", {"--check-signature", payload}).code != 0);
    }

    void pkgutilRefusesDamagedPackages_data() {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("message");
        const QByteArray head = "sorvane-pkg 1\nreceipt org.x 1\npayload\n";
        QTest::newRow("not a package") << QByteArray("xar!") << "not an installer package";
        QTest::newRow("bad receipt")
            << QByteArray("sorvane-pkg 1\nreceipt org.x\npayload\nE\n") << "damaged package header";
        QTest::newRow("no payload line")
            << QByteArray("sorvane-pkg 1\nreceipt org.x 1") << "damaged package header";
        QTest::newRow("no receipt")
            << QByteArray("sorvane-pkg 1\npayload\nE\n") << "package without receipts";
        QTest::newRow("no end marker") << head + "D 755 a\n"
                                       << "truncated payload";
        QTest::newRow("size past the end") << head + "F 644 400 etc/x\nevil\nE\n"
                                           << "damaged payload entry";
        QTest::newRow("size short of the line end") << head + "F 644 3 etc/x\nevil\nE\n"
                                                    << "damaged payload entry";
        QTest::newRow("mode out of range") << head + "D 1755 a\nE\n"
                                           << "damaged payload entry";
        QTest::newRow("dot-dot member") << head + "F 644 4 ../evil\nevil\nE\n"
                                        << "unsafe member path: ../evil";
        QTest::newRow("two lines after the payload") << head + "E\nsignature a b\nmore\n"
                                                     << "damaged package signature";
        QTest::newRow("not a signature") << head + "E\nsignatur a b\n"
                                         << "damaged package signature";
    }
    void pkgutilRefusesDamagedPackages() {
        QFETCH(QByteArray, package);
        QFETCH(QString, message);
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        const QString path = mac.Scratch("damaged.pkg");
        QVERIFY(WriteAll(path, package));
        Run run = mac.Tool("usr/sbin/pkgutil", {"--check-signature", path});
        QVERIFY(run.code != 0);
        QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
        QCOMPARE(run.out, QByteArray());
    }

    // A package is checked in pieces: a signed one of 64 MiB passes, and a byte changed in its
    // middle is found, while the tool may hold no more than 32 MiB of data.
    void pkgutilChecksALargePackageInLittleMemory() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        const QString signer = mac.Scratch("signer.der");
        SORVANE_FIXTURE({"cert", signer, "--cn", "Package Signer"});
        const QString big = mac.Scratch("big.bin");
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray mebibyte(1 << 20, 'x');
            for (int i = 0; i < 64; ++i) {
                QCOMPARE(file.write(mebibyte), qint64(mebibyte.size()));
            }
        }
        const QString pkg = mac.Scratch("big.pkg");
        SORVANE_FIXTURE({"pkg", pkg, "--receipt", "org.big=1", "--add", "etc/big.bin=" + big,
                         "--sign-cert", signer, "--sign-key", signer + ".key"});
        const QString tampered = mac.Scratch("tampered.pkg");
        QVERIFY(QFile::copy(pkg, tampered));
        {
            QFile file(tampered);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(file.size() / 2));
            QVERIFY(file.putChar('y'));
        }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        const QString limit;  // a sanitizer's shadow memory does not fit under the limit
#else
        const QString limit = QStringLiteral("ulimit -d 32768 && ");
#endif
        const struct {
            QString path;
            int code;
            const char* status;
        } cases[] = {{pkg, 0, "   Status: signed"}, {tampered, 1, "   Status: invalid signature"}};
        for (const auto& c : cases) {
            Run run = RunProgram(QStringLiteral("/bin/bash"),
                                 {"-c", limit + "exec \"$0\" \"$@\"", mac.Path("usr/sbin/pkgutil"),
                                  "--check-signature", c.path},
                                 mac.Environment());
            QVERIFY2(run.code == c.code, run.err.constData());
            QVERIFY2(run.Lines().contains(QString::fromLatin1(c.status)), run.out.constData());
        }
    }

    void installerInstallsPayloadAndReceipts() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        const QString app = mac.Scratch("Driver.app");
        SORVANE_FIXTURE({"app", app, "--version", "2.0"});
        const QString v1 = mac.Scratch("driver-1.pkg");
        const QString v2 = mac.Scratch("driver-2.pkg");
        SORVANE_FIXTURE({"pkg", v1, "--receipt", "org.driver=1.0", "--receipt",
                         "org.driver.kext=1.0", "--add", "Applications/Driver.app=" + app});
        SORVANE_FIXTURE(
            {"pkg", v2, "--receipt", "org.driver=2.0", "--add", "Applications/Driver.app=" + app});

        // Without administrator rights nothing is installed.
        Run refused = mac.Tool("usr/sbin/installer", {"-pkg", v1, "-target", "/"});
        QVERIFY(refused.code != 0);
        QVERIFY(refused.err.contains("Must be run as root"));
        QVERIFY(!QFileInfo::exists(mac.Path("Applications/Driver.app")));

        Run first = mac.Tool("usr/sbin/installer", {"-pkg", v1, "-target", "/"}, true);
        QCOMPARE(first.code, 0);
        QVERIFY(first.out.contains("installer: The install was successful."));
        QVERIFY(
            QFileInfo(mac.Path("Applications/Driver.app/Contents/MacOS/Driver")).isExecutable());
        Run second = mac.Tool("usr/sbin/installer", {"-pkg", v2, "-target", "/"}, true);
        QCOMPARE(second.code, 0);
        QCOMPARE(mac.Tool("usr/sbin/pkgutil", {"--pkgs"}).Lines(),
                 QStringList({"org.driver", "org.driver.kext"}));
        QVERIFY(mac.Tool("usr/sbin/pkgutil", {"--info", "org.driver"})
                    .Lines()
                    .contains("version: 2.0"));
        QVERIFY(mac.Tool("usr/sbin/pkgutil", {"--info", "org.driver.kext"})
                    .Lines()
                    .contains("version: 1.0"));
        QVERIFY(mac.Tool("usr/sbin/installer", {"-pkg", v1}, true).code != 0);
    }

    void installerRefusesUnsafePackages_data() {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<bool>("linkOut");
        const QByteArray head = "sorvane-pkg 1\nreceipt org.evil 1\npayload\n";
        QTest::newRow("absolute member") << head + "F 644 4 /tmp/evil\nevil\nE\n" << false;
        QTest::newRow("dot-dot member") << head + "F 644 4 ../evil\nevil\nE\n" << false;
        QTest::newRow("dot-dot inside") << head + "D 755 a\nF 644 4 a/../../evil\nevil\nE\n"
                                        << false;
        QTest::newRow("through a link out") << head + "F 644 4 Applications/out/evil\nevil\nE\n"
                                            << true;
        // The good first member must not be written either: the package is refused whole.
        QTest::newRow("link out after a good member")
            << head + "F 644 4 etc/good\ngood\nF 644 4 Applications/out/evil\nevil\nE\n"
            << true;
        QTest::newRow("damaged size") << head + "F 644 400 etc/x\nevil\nE\n" << false;
        QTest::newRow("no receipt") << QByteArray("sorvane-pkg 1\npayload\nE\n") << false;
        QTest::newRow("not a package") << QByteArray("xar!") << false;
    }
    void installerRefusesUnsafePackages() {
        QFETCH(QByteArray, package);
        QFETCH(bool, linkOut);
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        const QString outside = mac.Scratch("outside");
        QVERIFY(QDir().mkpath(outside));
        if (linkOut) {
            QVERIFY(QFile::link(outside, mac.Path("Applications/out")));
        }
        const QString path = mac.Scratch("evil.pkg");
        QVERIFY(WriteAll(path, package));
        const QStringList before = FilesBelow(mac.Root());
        Run run = mac.Tool("usr/sbin/installer", {"-pkg", path, "-target", "/"}, true);
        QVERIFY(run.code != 0);
        QCOMPARE(FilesBelow(mac.Root()), before);
        QCOMPARE(FilesBelow(outside), QStringList());
        QVERIFY(!QFileInfo::exists(mac.Scratch("evil")));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/evil")));
        QCOMPARE(mac.Tool("usr/sbin/pkgutil", {"--pkgs"}).out, QByteArray());
    }

    void hdiutilMountsAndDetaches() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        const QString app = mac.Scratch("Token.app");
        const QString pkg = mac.Scratch("Token.pkg");
        SORVANE_FIXTURE({"app", app});
        const QString image = mac.Scratch("Token.dmg");
        QVERIFY(WriteAll(pkg + "x", "conf"));
        SORVANE_FIXTURE({"pkg", pkg, "--receipt", "org.token=4.2", "--add",
                         "Library/Token/token.conf=" + pkg + "x"});
        SORVANE_FIXTURE({"dmg", image, "--volume", "Token Kit", "--add", "Token.app=" + app,
                         "--add", "Install Token.pkg=" + pkg});

        const QString volume = mac.Path("Volumes/Token Kit");
        Run mounted = mac.Tool("usr/bin/hdiutil", {"mount", "-nobrowse", image});
        QCOMPARE(mounted.code, 0);
        QVERIFY(mounted.out.contains(volume.toUtf8()));
        QVERIFY(QFileInfo::exists(volume + "/Token.app/Contents/Info.plist"));
        // The package inside the volume installs like any other.
        QCOMPARE(mac.Tool("usr/sbin/installer",
                          {"-pkg", volume + "/Install Token.pkg", "-target", "/"}, true)
                     .code,
                 0);
        QCOMPARE(ReadAll(mac.Path("Library/Token/token.conf")), QByteArray("conf"));

        // A second mount of a volume with the same name gets the next free mount point.
        QCOMPARE(mac.Tool("usr/bin/hdiutil", {"mount", "-nobrowse", image}).code, 0);
        QVERIFY(QFileInfo::exists(volume + " 1/Token.app"));

        QCOMPARE(mac.Tool("usr/bin/hdiutil", {"detach", volume}).code, 0);
        QVERIFY(!QFileInfo::exists(volume));
        QVERIFY(mac.Tool("usr/bin/hdiutil", {"detach", volume}).code != 0);
        QCOMPARE(mac.Tool("usr/bin/hdiutil", {"detach", volume + " 1"}).code, 0);
        // Only mounted volumes are ever removed.
        QVERIFY(mac.Tool("usr/bin/hdiutil", {"detach", mac.Path("Applications")}).code != 0);
        QVERIFY(QFileInfo(mac.Path("Applications")).isDir());
        Run notImage = mac.Tool("usr/bin/hdiutil", {"mount", "-nobrowse", pkg});
        QVERIFY(notImage.code != 0);
        QVERIFY(mac.Tool("usr/bin/hdiutil", {"mount", "-nobrowse", mac.Scratch("none.dmg")}).code !=
                0);
        QCOMPARE(QDir(mac.Path("Volumes")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // "-mountpoint": there or nowhere; a licence is answered on standard input or refused.
    void hdiutilMountsWhereItIsTold() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        const QString app = mac.Scratch("Tool.app");
        SORVANE_FIXTURE({"app", app});
        const QString image = mac.Scratch("Tool.dmg");
        SORVANE_FIXTURE({"dmg", image, "--volume", "Other Name", "--add", "Tool.app=" + app});
        const QString here = mac.Path("Volumes/Here");

        Run mounted =
            mac.Tool("usr/bin/hdiutil", {"attach", "-nobrowse", "-mountpoint", here, image});
        QCOMPARE(mounted.code, 0);
        QVERIFY(mounted.out.contains(here.toUtf8()));
        QVERIFY(QFileInfo::exists(here + "/Tool.app"));
        Run busy = mac.Tool("usr/bin/hdiutil", {"attach", "-mountpoint", here, image});
        QVERIFY(busy.code != 0);
        QVERIFY2(busy.err.contains("Resource busy"), busy.err.constData());
        QVERIFY(mac.Tool("usr/bin/hdiutil",
                         {"attach", "-mountpoint", mac.Path("Applications/X"), image})
                    .code != 0);
        QCOMPARE(QDir(mac.Path("Volumes")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"Here"});
        QCOMPARE(mac.Tool("usr/bin/hdiutil", {"detach", here}).code, 0);

        const QString licensed = mac.Scratch("Licensed.dmg");
        SORVANE_FIXTURE(
            {"dmg", licensed, "--volume", "Licensed", "--licence", "--add", "Tool.app=" + app});
        for (const QByteArray& answer : {QByteArray(), QByteArray("N\n"), QByteArray("Y\n")}) {
            QProcess attach;
            attach.setProcessEnvironment(mac.Environment());
            attach.start(mac.Path("usr/bin/hdiutil"), {"attach", "-mountpoint", here, licensed});
            attach.write(answer);
            attach.closeWriteChannel();
            QVERIFY(attach.waitForFinished(10000));
            QCOMPARE(attach.exitCode(), answer.startsWith('Y') ? 0 : 1);
            QCOMPARE(QFileInfo::exists(here + "/Tool.app"), answer.startsWith('Y'));
        }
    }

    void findPrintsLikeTheMac_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("macos");  // empty: the Mac does not say (14)
        QTest::addColumn<QStringList>("depth");
        QTest::addColumn<QStringList>("expected");
        const QStringList any;
        const QStringList one{"-maxdepth", "1"};
        QTest::newRow("directly below") << QStringList{"Tool.app", "Other.app"} << "Tool.app"
                                        << "" << any << QStringList{"@/Tool.app"};
        QTest::newRow("deeper") << QStringList{"Utilities/Tool.app"} << "Tool.app"
                                << "" << any << QStringList{"@/Utilities/Tool.app"};
        QTest::newRow("two matches")
            << QStringList{"Tool.app", "Utilities/Tool.app"} << "Tool.app"
            << "" << any << QStringList{"@/Tool.app", "@/Utilities/Tool.app"};
        QTest::newRow("none") << QStringList{"Other.app"} << "Tool.app"
                              << "" << any << QStringList{};
        QTest::newRow("case matters") << QStringList{"tool.app"} << "Tool.app"
                                      << "" << any << QStringList{};
        QTest::newRow("pattern") << QStringList{"A.app", "B.app", "notes"} << "*.app"
                                 << "" << any << QStringList{"@/A.app", "@/B.app"};
        QTest::newRow("macOS 14") << QStringList{"Tool.app"} << "Tool.app"
                                  << "14.7" << one << QStringList{"@/Tool.app"};
        QTest::newRow("macOS 15: one slash")
            << QStringList{"Tool.app", "Utilities/Tool.app"} << "Tool.app"
            << "15.0" << any << QStringList{"@Tool.app", "@Utilities/Tool.app"};
        QTest::newRow("maxdepth 1 stays directly below")
            << QStringList{"Tool.app", "Utilities/Tool.app", "Tool.app/Contents/Tool.app"}
            << "Tool.app"
            << "" << one << QStringList{"@/Tool.app"};
        QTest::newRow("maxdepth 0: the start only")
            << QStringList{"Tool.app"} << "Tool.app"
            << "" << QStringList{"-maxdepth", "0"} << QStringList{};
    }
    void findPrintsLikeTheMac() {
        QFETCH(QStringList, folders);
        QFETCH(QString, name);
        QFETCH(QString, macos);
        QFETCH(QStringList, depth);
        QFETCH(QStringList, expected);
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        for (const QString& f : folders) {
            QVERIFY(QDir().mkpath(mac.Path("Applications/" + f)));
        }
        if (!macos.isEmpty()) {
            SORVANE_FIXTURE({"macos-version", mac.Root(), macos});
        }
        QVERIFY(WriteAll(mac.Path("Applications/file.app"), "not a folder"));
        const QString start = mac.Path("Applications/");
        Run run = mac.Tool("usr/bin/find",
                           QStringList{start} + depth + QStringList{"-type", "d", "-name", name});
        QCOMPARE(run.code, 0);
        for (QString& e : expected) {
            e.replace(QStringLiteral("@"), start);
        }
        QCOMPARE(run.Lines(), expected);
    }

    // The Mac's cp: with -R a link operand is copied as a link (BSD's default -P); without -R
    // the bytes it leads to are copied.
    void cpCopiesLinkOperandsAsLinks() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        QVERIFY(WriteAll(mac.Path("tmp/user/real.pkg"), "user's bytes"));
        QVERIFY(QFile::link(mac.Path("tmp/user/real.pkg"), mac.Path("tmp/link.pkg")));
        QCOMPARE(mac.Tool("bin/cp", {"-R", mac.Path("tmp/link.pkg"), mac.Path("tmp/r.pkg")}).code,
                 0);
        QVERIFY(QFileInfo(mac.Path("tmp/r.pkg")).isSymLink());
        QCOMPARE(mac.Tool("bin/cp", {mac.Path("tmp/link.pkg"), mac.Path("tmp/flat.pkg")}).code, 0);
        QVERIFY(!QFileInfo(mac.Path("tmp/flat.pkg")).isSymLink());
        QCOMPARE(ReadAll(mac.Path("tmp/flat.pkg")), QByteArray("user's bytes"));
    }

    void mvTargetLink_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("followed");
        QTest::newRow("plain: into the folder the link leads to") << QStringList() << true;
        QTest::newRow("-h: the link is the target") << QStringList{"-h"} << false;
    }
    // BSD mv: a target that is a link to a folder receives the source inside that folder,
    // unless -h names the link itself; a folder cannot replace a link, so that move fails.
    void mvTargetLink() {
        QFETCH(QStringList, options);
        QFETCH(bool, followed);
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        QVERIFY(WriteAll(mac.Path("tmp/src/X.app/Contents/Info.plist"), "plist"));
        QVERIFY(QDir().mkpath(mac.Path("tmp/elsewhere")));
        QVERIFY(QDir().mkpath(mac.Path("tmp/apps")));
        QVERIFY(QFile::link(mac.Path("tmp/elsewhere"), mac.Path("tmp/apps/X.app")));
        // Root moves bundles on a Mac; the folders here are root's.
        const Run run = mac.Tool(
            "bin/mv", options + QStringList{mac.Path("tmp/src/X.app"), mac.Path("tmp/apps/X.app")},
            true);
        QCOMPARE(run.code == 0, followed);
        QVERIFY(QFileInfo(mac.Path("tmp/apps/X.app")).isSymLink());
        QCOMPARE(FilesBelow(mac.Path("tmp/elsewhere")),
                 followed ? QStringList({"X.app", "X.app/Contents", "X.app/Contents/Info.plist"})
                          : QStringList());
        QCOMPARE(QFileInfo::exists(mac.Path("tmp/src/X.app")), !followed);
        // With no link there the source is renamed, with or without -h.
        QVERIFY(QFile::remove(mac.Path("tmp/apps/X.app")));
        const QString from = followed ? mac.Path("tmp/elsewhere/X.app") : mac.Path("tmp/src/X.app");
        QCOMPARE(
            mac.Tool("bin/mv", options + QStringList{from, mac.Path("tmp/apps/X.app")}, true).code,
            0);
        QCOMPARE(ReadAll(mac.Path("tmp/apps/X.app/Contents/Info.plist")), QByteArray("plist"));
    }

    void codesignRequirement_data() {
        QTest::addColumn<QString>("signing");
        QTest::addColumn<int>("plain");          // exit code of --verify alone
        QTest::addColumn<int>("anchoredCode");   // with -R="anchor apple generic"
        QTest::addColumn<int>("developerCode");  // with the Developer ID requirement
        QTest::newRow("Developer ID") << "--developer-id" << 0 << 0 << 0;
        QTest::newRow("Apple Development") << "--apple-development" << 0 << 0 << 3;
        QTest::newRow("ad-hoc") << "--adhoc" << 0 << 3 << 3;
        QTest::newRow("self-signed") << "self" << 0 << 3 << 3;
        QTest::newRow("unsigned") << "" << 1 << 1 << 1;
    }
    // As on a Mac an ad-hoc or self-signed signature is valid on disk; only a requirement
    // refuses it, and only certificate fields tell Developer ID from Apple Development.
    void codesignRequirement() {
        QFETCH(QString, signing);
        QFETCH(int, plain);
        QFETCH(int, anchoredCode);
        QFETCH(int, developerCode);
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        const QString bundle = mac.Path("tmp/src/Tool.app");
        QStringList app{"app", bundle};
        if (signing == "self") {
            SORVANE_FIXTURE({"cert", mac.Path("tmp/self.der"), "--cn", "Me"});
            app << "--sign-cert" << mac.Path("tmp/self.der") << "--sign-key"
                << mac.Path("tmp/self.der.key");
        } else if (!signing.isEmpty()) {
            app << signing;
        }
        SORVANE_FIXTURE(app);
        QCOMPARE(mac.Tool("usr/bin/codesign", {"--verify", "--deep", "--strict", bundle}).code,
                 plain);
        const QString developerId =
            "anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and "
            "certificate leaf[field.1.2.840.113635.100.6.1.13] exists";
        const QList<QPair<QString, int>> checks{{"anchor apple generic", anchoredCode},
                                                {developerId, developerCode}};
        for (const auto& [requirement, code] : checks) {
            const Run required =
                mac.Tool("usr/bin/codesign", {"--verify", "--strict", "-R=" + requirement, bundle});
            QCOMPARE(required.code, code);
            if (code == 3) {
                QCOMPARE(required.err,
                         QByteArray("test-requirement: code failed to satisfy specified "
                                    "code requirement(s)\n"));
            }
        }
        // A clause the stand-in does not model is refused, never taken as satisfied.
        QCOMPARE(mac.Tool("usr/bin/codesign",
                          {"--verify", "-R=anchor apple generic and identifier x", bundle})
                     .code,
                 2);
    }

    void findFailures() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        QVERIFY(mac.Tool("usr/bin/find", {mac.Path("Nowhere/"), "-type", "d", "-name", "x"}).code !=
                0);
        QVERIFY(mac.Tool("usr/bin/find", {mac.Path("Applications/"), "-type", "f", "-name", "x"})
                    .code != 0);
        QVERIFY(mac.Tool("usr/bin/find", {mac.Path("Applications/"), "-name", "x"}).code != 0);
    }

    void cpconfigArrivesWithItsPackageAndStoresSites() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        const QString cpconfig = QStringLiteral("opt/cprocsp/sbin/cpconfig");
        QVERIFY(!QFileInfo::exists(mac.Path(cpconfig)));
        const QString pkg = mac.Scratch("csp.pkg");
        SORVANE_FIXTURE({"pkg", pkg, "--receipt", "ru.csp.base=5.0.12", "--with-cpconfig"});
        QCOMPARE(mac.Tool("usr/sbin/installer", {"-pkg", pkg, "-target", "/"}, true).code, 0);
        QVERIFY(QFileInfo(mac.Path(cpconfig)).isExecutable());

        const QString section = QStringLiteral("\\config\\cades\\trustedsites");
        auto add = [&](const QStringList& sites, bool privileged) {
            return mac.Tool(
                cpconfig,
                QStringList{"-ini", section, "-add", "multistring", "TrustedSites"} + sites,
                privileged);
        };
        auto get = [&] { return mac.Tool(cpconfig, {"-ini", section, "-get", "TrustedSites"}); };
        QVERIFY(get().code != 0);
        QCOMPARE(add({"https://a.example", "https://b.example"}, true).code, 0);
        QCOMPARE(add({"https://b.example", "https://c.example"}, true).code, 0);
        QCOMPARE(get().Lines(),
                 QStringList({"https://a.example", "https://b.example", "https://c.example"}));
        QVERIFY(add({"https://d.example"}, false).code != 0);  // machine settings need rights
        QCOMPARE(get().Lines().size(), 3);
        QVERIFY(mac.Tool(cpconfig, {"-ini", "config/cades", "-get", "TrustedSites"}).code != 0);
        QVERIFY(add({}, true).code != 0);
    }

    void openRecordsRequests() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        SORVANE_FIXTURE({"app", mac.Path("Applications/Firefox.app"), "--browser"});
        QCOMPARE(mac.Tool("usr/bin/open", {"https://example.test/a b", "-a", "Firefox"}).code, 0);
        QVERIFY(mac.Tool("usr/bin/open", {"https://example.test/", "-a", ""}).code != 0);
        QVERIFY(mac.Tool("usr/bin/open", {"https://example.test/", "-a", "Opera"}).code != 0);
        const QList<QByteArray> lines =
            ReadAll(mac.Path("var/db/standin/open.jsonl")).trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        auto args = [](const QByteArray& line) {
            QStringList list;
            for (const auto& v :
                 QJsonDocument::fromJson(line).object().value("arguments").toArray()) {
                list << v.toString();
            }
            return list;
        };
        QCOMPARE(args(lines[0]), QStringList({"https://example.test/a b", "-a", "Firefox"}));
        QCOMPARE(args(lines[1]), QStringList({"https://example.test/", "-a", ""}));
    }

    void failuresCanBeInjected() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        SORVANE_FIXTURE({"receipt", mac.Root(), "org.a", "1.0"});
        SORVANE_FIXTURE({"fail-tool", mac.Root(), "pkgutil", "--info"});
        QCOMPARE(mac.Tool("usr/sbin/pkgutil", {"--pkgs"}).code, 0);
        Run info = mac.Tool("usr/sbin/pkgutil", {"--info", "org.a"});
        QVERIFY(info.code != 0);
        QCOMPARE(info.out, QByteArray());

        const QString image = mac.Scratch("v.dmg");
        SORVANE_FIXTURE({"dmg", image, "--volume", "V"});
        QCOMPARE(mac.Tool("usr/bin/hdiutil", {"mount", "-nobrowse", image}).code, 0);
        SORVANE_FIXTURE({"fail-tool", mac.Root(), "hdiutil", "detach"});
        QVERIFY(mac.Tool("usr/bin/hdiutil", {"detach", mac.Path("Volumes/V")}).code != 0);
        QVERIFY(QFileInfo(mac.Path("Volumes/V")).isDir());
        SORVANE_FIXTURE({"fail-tool", mac.Root(), "hdiutil"});
        QCOMPARE(mac.Tool("usr/bin/hdiutil", {"detach", mac.Path("Volumes/V")}).code, 0);

        SORVANE_FIXTURE({"fail-tool", mac.Root(), "find", "*"});
        QVERIFY(mac.Tool("usr/bin/find", {mac.Path("Applications/"), "-type", "d", "-name", "x"})
                    .code != 0);
    }

    void toolsActOnlyInsideASimulatedMac() {
        // Run straight from the build folder with no simulated Mac named, the tools refuse.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("SORVANE_SYSROOT"));
        const QString tools =
            QFileInfo(Sorvane::Tests::FixtureTool()).path() + QStringLiteral("/tools/");
        const QList<QStringList> runs{{"pkgutil", "--pkgs"},
                                      {"hdiutil", "detach", "/Volumes/x"},
                                      {"installer", "-pkg", "/x.pkg", "-target", "/"},
                                      {"security", "add-trusted-cert", "/x.der"},
                                      {"cpconfig", "-ini", "\\config", "-get", "x"},
                                      {"open", "https://example.test/"}};
        for (const QStringList& r : runs) {
            Run run = Sorvane::Tests::RunProgram(tools + r[0], r.mid(1), env);
            QVERIFY2(run.code != 0, qPrintable(r[0]));
            QVERIFY2(run.err.contains("not inside a simulated Mac"), run.err.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TstStandinTools)
#include "tst_standin_tools.moc"
