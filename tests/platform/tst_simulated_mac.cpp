// End to end on a simulated Mac: a signed package installed by the installer tool through
// Authorization Services is found by pkgutil, and a root certificate added by the security
// tool is found again by a keychain query, the way the macOS layer does both.
#include <Security/Security.h>

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cstdio>
#include <vector>

#include <grp.h>

#include "platform/standin/authorization_record.h"
#include "simulated_mac.h"

using Sorvane::Tests::AskForAdmin;
using Sorvane::Tests::Execute;
using Sorvane::Tests::ReadAll;
using Sorvane::Tests::RunProgram;
using Sorvane::Tests::SimulatedMac;

class TstSimulatedMac : public QObject {
    Q_OBJECT

private slots:
    // The simulated Mac's system is root's: what the user does there on their own is refused,
    // by the tools as by the file system, and leaves nothing behind.
    void usersOwnWritesAreRefused_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");  // MAC/ and SCRATCH/ stand for the folders
        QTest::addColumn<QString>("error");          // a part of the tool's error text
        QTest::addColumn<QString>("untouched");      // what must stay missing or unchanged
        QTest::newRow("bundle copied into /Applications")
            << "bin/cp" << QStringList{"-R", "SCRATCH/Tool.app", "MAC/Applications/Tool.app"}
            << "Permission denied"
            << "Applications/Tool.app";
        QTest::newRow("folder made in /Library")
            << "bin/mkdir" << QStringList{"MAC/Library/Application Support/Sorvane"}
            << "Permission denied"
            << "Library/Application Support/Sorvane";
        QTest::newRow("receipts database overwritten")
            << "bin/cp" << QStringList{"SCRATCH/Tool.pkg", "MAC/var/db/receipts/receipts.db"}
            << "Permission denied"
            << "var/db/receipts/receipts.db";
        QTest::newRow("package installed by the user")
            << "usr/sbin/installer" << QStringList{"-pkg", "SCRATCH/Tool.pkg", "-target", "/"}
            << "Must be run as root to install this package."
            << "var/db/receipts/receipts.db";
        QTest::newRow("certificate added to the System keychain")
            << "usr/bin/security" << QStringList{"add-trusted-cert",
                                                 "-r",
                                                 "trustRoot",
                                                 "-k",
                                                 "MAC/Library/Keychains/System.keychain",
                                                 "SCRATCH/root.der"}
            << "SecCertificateAddToKeychain: Write permissions error."
            << "Library/Keychains/System.keychain";
        QTest::newRow("administrator's trust set")
            << "usr/bin/security"
            << QStringList{"add-trusted-cert", "-d", "-r",
                           "trustRoot",        "-k", "MAC/Library/Keychains/System.keychain",
                           "SCRATCH/root.der"}
            << "The authorization was denied since no user interaction was possible."
            << "Library/Keychains/System.keychain";
    }
    void usersOwnWritesAreRefused() {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(QString, untouched);
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        SORVANE_FIXTURE({"app", mac.Scratch(QStringLiteral("Tool.app"))});
        SORVANE_FIXTURE({"pkg", mac.Scratch(QStringLiteral("Tool.pkg")), "--receipt",
                         "org.sorvane.tool=1.0", "--add",
                         "Applications/Tool.app=" + mac.Scratch(QStringLiteral("Tool.app"))});
        SORVANE_FIXTURE({"cert", mac.Scratch(QStringLiteral("root.der")), "--cn", "User Root"});
        for (QString& a : arguments) {
            a.replace(QStringLiteral("MAC/"), mac.Path(QString()))
                .replace(QStringLiteral("SCRATCH/"), mac.Scratch(QString()));
        }
        const QByteArray before = ReadAll(mac.Path(untouched));

        const auto run = mac.Tool(tool, arguments);  // as the ordinary user
        QVERIFY(run.code != 0);
        QVERIFY2(run.err.contains(error.toUtf8()), run.err.constData());
        QCOMPARE(QFileInfo::exists(mac.Path(untouched)), !before.isEmpty());
        QCOMPARE(ReadAll(mac.Path(untouched)), before);
        QCOMPARE(QFileInfo(mac.Path(QStringLiteral("Applications"))).ownerId(), 0u);
        QCOMPARE(QFileInfo(mac.Path(QStringLiteral("Applications"))).groupId(),
                 ::getgrnam("admin") ? ::getgrnam("admin")->gr_gid : 80u);
    }

    void installsSignedPackageAndAddsRootCertificate() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        // Bare tool names resolve in the simulated Mac first, as the macOS layer expects.
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", mac.Environment().value(QStringLiteral("PATH")).toUtf8());

        const QString signer = mac.Scratch(QStringLiteral("developer.der"));
        const QString app = mac.Scratch(QStringLiteral("Tool.app"));
        const QString pkg = mac.Scratch(QStringLiteral("Tool.pkg"));
        SORVANE_FIXTURE({"cert", signer, "--cn", "Sorvane Developer"});
        SORVANE_FIXTURE({"app", app});
        SORVANE_FIXTURE({"pkg", pkg, "--receipt", "org.sorvane.tool=2.5.1", "--add",
                         "Applications/Tool.app=" + app, "--sign-cert", signer, "--sign-key",
                         signer + ".key"});
        QCOMPARE(RunProgram(QStringLiteral("pkgutil"), {"--check-signature", pkg}).code, 0);

        AuthorizationRef ref = nullptr;
        QCOMPARE(AskForAdmin(&ref), errAuthorizationSuccess);  // "system.privilege.admin", flags 3
        QVERIFY(ref != nullptr);

        const auto install =
            Execute(ref, mac.Path("usr/sbin/installer"), {"-pkg", pkg, "-target", "/"});
        QCOMPARE(install.status, errAuthorizationSuccess);
        QVERIFY2(install.output.contains("The install was successful."),
                 install.output.constData());
        QVERIFY(QFile::exists(mac.Path("Applications/Tool.app/Contents/Info.plist")));

        const auto pkgs = RunProgram(QStringLiteral("pkgutil"), {"--pkgs"});
        QCOMPARE(pkgs.code, 0);
        QVERIFY(pkgs.Lines().contains(QStringLiteral("org.sorvane.tool")));
        const auto info = RunProgram(QStringLiteral("pkgutil"), {"--info", "org.sorvane.tool"});
        QCOMPARE(info.code, 0);
        QVERIFY2(info.Lines().contains(QStringLiteral("version: 2.5.1")), info.out.constData());

        const QString rootCert = mac.Scratch(QStringLiteral("root.der"));
        SORVANE_FIXTURE({"cert", rootCert, "--cn", "Sorvane Root CA"});
        const QString keychain = mac.Path("Library/Keychains/System.keychain");
        const auto added =
            Execute(ref, mac.Path("usr/bin/security"),
                    {"add-trusted-cert", "-d", "-r", "trustRoot", "-k", keychain, rootCert});
        QCOMPARE(added.status, errAuthorizationSuccess);
        QCOMPARE(added.output, QByteArray());

        SecKeychainRef system = nullptr;
        QCOMPARE(SecKeychainOpen(keychain.toUtf8().constData(), &system), errSecSuccess);
        const void* keychains[] = {system};
        CFArrayRef searchList =
            CFArrayCreate(kCFAllocatorDefault, keychains, 1, &kCFTypeArrayCallBacks);
        CFMutableDictionaryRef query =
            CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                      &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(query, kSecClass, kSecClassCertificate);
        CFDictionarySetValue(query, kSecReturnRef, kCFBooleanTrue);
        CFDictionarySetValue(query, kSecMatchSearchList, searchList);
        CFDictionarySetValue(query, kSecAttrCanVerify, kCFBooleanTrue);
        CFDictionarySetValue(query, kSecMatchLimit, kSecMatchLimitAll);
        CFTypeRef result = nullptr;
        QCOMPARE(SecItemCopyMatching(query, &result), errSecSuccess);
        QCOMPARE(CFGetTypeID(result), CFArrayGetTypeID());
        auto found = static_cast<CFArrayRef>(result);
        QCOMPARE(CFArrayGetCount(found), CFIndex(1));
        auto certificate =
            static_cast<SecCertificateRef>(const_cast<void*>(CFArrayGetValueAtIndex(found, 0)));
        CFDataRef der = SecCertificateCopyData(certificate);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(der)),
                            int(CFDataGetLength(der))),
                 ReadAll(rootCert));
        CFRelease(der);
        CFRelease(result);
        CFRelease(query);
        CFRelease(searchList);
        CFRelease(system);

        QCOMPARE(AuthorizationFree(ref, kAuthorizationFlagDestroyRights), errAuthorizationSuccess);
        // One question for the whole run, two privileged launches, one release of the rights.
        const auto record = Sorvane::Standin::ReadAuthorizationRecord(mac.Root());
        QStringList events;
        for (const auto& e : record) {
            events << e.event;
        }
        QCOMPARE(events, QStringList({"request", "launch", "launch", "free"}));
        QCOMPARE(record[0].flags, 3u);
        QCOMPARE(record[1].arguments, QStringList({"-pkg", pkg, "-target", "/"}));
        QCOMPARE(record[3].flags, 8u);
        qputenv("PATH", oldPath);
    }
};

QTEST_GUILESS_MAIN(TstSimulatedMac)
#include "tst_simulated_mac.moc"
