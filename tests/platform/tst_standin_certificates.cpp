// Certificates and keychains of the stand-in: fields of OpenSSL-made certificates as the macOS
// layer reads them, bytes that are no certificate, the security tool adding to a keychain
// that a query then enumerates, and the trust settings it writes after adding.
#include <Security/Security.h>

#include <QDir>
#include <QFile>
#include <QtTest>

#include <QtCore/private/qcore_mac_p.h>

#include "simulated_mac.h"

using Sorvane::Tests::Fixture;
using Sorvane::Tests::ReadAll;
using Sorvane::Tests::SimulatedMac;

namespace {

// Copies the bytes out, so the result outlives `data`, whose reference stays with the caller. A
// null `data` gives an empty array, which lets a comparison with the expected bytes fail instead
// of crashing on a null reference.
QByteArray Bytes(CFDataRef data) {
    return data ? QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                             int(CFDataGetLength(data)))
                : QByteArray();
}

// Both the data object and the certificate come from Create functions, so each holder takes over
// the one reference it is given and releases it once. When the bytes are no certificate the holder
// returned is null, which is what bytesThatAreNoCertificate checks for.
QCFType<SecCertificateRef> Certificate(const QByteArray& der) {
    QCFType<CFDataRef> data = CFDataCreate(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(der.constData()), der.size());
    return SecCertificateCreateWithData(kCFAllocatorDefault, data);
}

// The validity value the macOS layer reads: key -> dictionary -> kSecPropertyKeyValue.
double Validity(SecCertificateRef certificate, CFStringRef key) {
    const void* keys[] = {key};
    // With null callbacks the array stores the bare pointer and retains nothing. That is enough
    // here because `key` outlives the array.
    QCFType<CFArrayRef> wanted = CFArrayCreate(kCFAllocatorDefault, keys, 1, nullptr);
    QCFType<CFDictionaryRef> values = SecCertificateCopyValues(certificate, wanted, nullptr);
    // Get functions lend their result. `property` and `number` belong to `values` and stay valid
    // only as long as it does, so they are plain pointers and must not be released.
    auto property = static_cast<CFDictionaryRef>(CFDictionaryGetValue(values, key));
    auto number = static_cast<CFNumberRef>(CFDictionaryGetValue(property, kSecPropertyKeyValue));
    // -1 is the answer when the number is absent or cannot be read as a double. The tests expect
    // large positive values, so it cannot pass for one of them.
    double value = -1;
    return number && CFNumberGetValue(number, kCFNumberDoubleType, &value) ? value : -1;
}

// The certificates of the keychain as the macOS layer queries them; the status through `status`.
QList<QByteArray> Enumerate(const QString& keychainPath, OSStatus* status) {
    QList<QByteArray> found;
    QCFType<SecKeychainRef> keychain;
    *status = SecKeychainOpen(keychainPath.toUtf8().constData(), &keychain);
    // The status of the failed open is kept for the caller. An empty list alone does not tell a
    // keychain that failed to open from one that holds nothing; the status does.
    if (*status != errSecSuccess) {
        return found;
    }
    const void* list[] = {keychain};
    // The type callbacks make the array retain the keychain, and the query in turn retains the
    // array.
    QCFType<CFArrayRef> searchList =
        CFArrayCreate(kCFAllocatorDefault, list, 1, &kCFTypeArrayCallBacks);
    QCFType<CFMutableDictionaryRef> query = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(query, kSecClass, kSecClassCertificate);
    CFDictionarySetValue(query, kSecReturnRef, kCFBooleanTrue);
    // Confines the search to this one keychain; without it the query would fall back to the
    // default search list.
    CFDictionarySetValue(query, kSecMatchSearchList, searchList);
    CFDictionarySetValue(query, kSecAttrCanVerify, kCFBooleanTrue);
    // Asking for all matches is what makes the result an array, even for a single certificate.
    // With the default limit of one, the result would be a bare certificate and the cast to
    // CFArrayRef below would be wrong.
    CFDictionarySetValue(query, kSecMatchLimit, kSecMatchLimitAll);
    QCFType<CFTypeRef> result;
    *status = SecItemCopyMatching(query, &result);
    // On errSecItemNotFound there is no array to walk, so the empty list goes back together with
    // that status.
    if (*status == errSecSuccess) {
        auto array = static_cast<CFArrayRef>(static_cast<CFTypeRef>(result));
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            // The element is borrowed from the array. Putting it into a QCFType would release a
            // reference that this loop does not own, whereas the data copied from it below is
            // owned and does need a holder.
            auto certificate =
                static_cast<SecCertificateRef>(const_cast<void*>(CFArrayGetValueAtIndex(array, i)));
            QCFType<CFDataRef> der = SecCertificateCopyData(certificate);
            found << Bytes(der);
        }
    }
    return found;
}

}  // namespace

// The three certificate files are made once in initTestCase and only read afterwards. Tests that
// touch a keychain build their own SimulatedMac, so certificates and trust settings added by one
// test or data row never show up in another.
class TstStandinCertificates : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the data functions and the tests, and runs none of them if it
    // fails. They can therefore rely on the three files being there.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        root_ = dir_.filePath(QStringLiteral("root.der"));
        intermediate_ = dir_.filePath(QStringLiteral("intermediate.der"));
        noName_ = dir_.filePath(QStringLiteral("noname.der"));
        // The values are picked for the field checks: a name outside ASCII, a serial that starts
        // with a zero byte, and validity limits given in Unix seconds.
        SORVANE_FIXTURE({"cert", root_, "--cn", "Корневой УЦ", "--org", "Sorvane", "--serial",
                         "008F1A", "--not-before", "1600000000", "--not-after", "1900000000"});
        // Has to follow the root, since the root's file and the key file next to it are named here
        // as issuer and issuer key.
        SORVANE_FIXTURE({"cert", intermediate_, "--cn", "Intermediate", "--issuer", root_,
                         "--issuer-key", root_ + ".key"});
        SORVANE_FIXTURE({"cert", noName_, "--no-cn", "--org", "Nameless"});
    }

    void fieldsOfARootCertificate() {
        QCFType<SecCertificateRef> certificate = Certificate(ReadAll(root_));
        QVERIFY(certificate != nullptr);
        QCFType<CFStringRef> name;
        // `&name` hands the holder's inner pointer to the call, and the holder then owns the
        // string that is written there.
        QCOMPARE(SecCertificateCopyCommonName(certificate, &name), errSecSuccess);
        QCOMPARE(QString::fromCFString(name), QStringLiteral("Корневой УЦ"));
        QCFType<CFDataRef> serial = SecCertificateCopySerialNumberData(certificate, nullptr);
        // The explicit length 3 is needed because the literal begins with a NUL; without it
        // QByteArray would stop there and be empty.
        QCOMPARE(Bytes(serial), QByteArray("\x00\x8F\x1A", 3));  // the leading zero stays
        QCFType<CFDataRef> issuer = SecCertificateCopyNormalizedIssuerSequence(certificate);
        QCFType<CFDataRef> subject = SecCertificateCopyNormalizedSubjectSequence(certificate);
        // A root is its own issuer, so both sequences have to be the same bytes.
        QCOMPARE(Bytes(issuer), Bytes(subject));
        QVERIFY(Bytes(subject).startsWith('\x30'));  // a DER SEQUENCE
        QVERIFY(Bytes(subject).contains(QString::fromUtf8("Корневой УЦ").toUtf8()));
        // Core Foundation counts seconds from 2001-01-01, which is 978307200 seconds after the
        // Unix epoch. The start 1600000000 therefore reads as 621692800, and the end 1900000000 as
        // 921692800.
        QCOMPARE(Validity(certificate, kSecOIDX509V1ValidityNotBefore),
                 1600000000.0 - kCFAbsoluteTimeIntervalSince1970);
        QCOMPARE(Validity(certificate, kSecOIDX509V1ValidityNotAfter),
                 1900000000.0 - kCFAbsoluteTimeIntervalSince1970);
        QCFType<CFDataRef> der = SecCertificateCopyData(certificate);
        // The certificate gives back exactly the bytes it was made from. Enumerate's callers
        // depend on this when they compare its results with the files.
        QCOMPARE(Bytes(der), ReadAll(root_));
    }

    void intermediateNamesItsIssuer() {
        QCFType<SecCertificateRef> root = Certificate(ReadAll(root_));
        QCFType<SecCertificateRef> intermediate = Certificate(ReadAll(intermediate_));
        QCFType<CFDataRef> issuer = SecCertificateCopyNormalizedIssuerSequence(intermediate);
        QCFType<CFDataRef> subject = SecCertificateCopyNormalizedSubjectSequence(intermediate);
        QCFType<CFDataRef> rootSubject = SecCertificateCopyNormalizedSubjectSequence(root);
        QVERIFY(Bytes(issuer) != Bytes(subject));
        // This equality is what links a chain: the issuer bytes of one certificate are looked for
        // among the subject bytes of others, so they must match byte for byte.
        QCOMPARE(Bytes(issuer), Bytes(rootSubject));
    }

    void missingCommonNameIsAnError() {
        QCFType<SecCertificateRef> certificate = Certificate(ReadAll(noName_));
        QVERIFY(certificate != nullptr);
        // Starts as non-null so that the last check proves the failing call cleared it. It is a
        // plain reference because a CFSTR constant is not owned here, and a holder would release
        // it.
        CFStringRef name = CFSTR("unchanged");
        QVERIFY(SecCertificateCopyCommonName(certificate, &name) != errSecSuccess);
        QCOMPARE(name, static_cast<CFStringRef>(nullptr));
    }

    // Reads root_, which is possible because data functions run after initTestCase. The last three
    // rows are derived from a valid certificate, so each is refused only for the one change made
    // to it.
    void bytesThatAreNoCertificate_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray der = ReadAll(root_);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a certificate");
        // One byte less than the length in the outer DER header promises.
        QTest::newRow("truncated") << der.left(der.size() - 1);
        // The certificate itself is complete here; the row demands that nothing may follow it.
        QTest::newRow("trailing byte") << der + '\0';
        // The base64 text holds the valid certificate, but only bare DER is accepted, so PEM has
        // to be decoded by the caller first.
        QTest::newRow("pem") << QByteArray("-----BEGIN CERTIFICATE-----\n") + der.toBase64() +
                                    "\n-----END CERTIFICATE-----\n";
    }
    void bytesThatAreNoCertificate() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(static_cast<SecCertificateRef>(Certificate(bytes)),
                 static_cast<SecCertificateRef>(nullptr));
    }

    void securityToolAddsAndQueryEnumerates() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        const QString keychain = mac.Path(QStringLiteral("Library/Keychains/System.keychain"));
        OSStatus status = 0;
        // A fresh keychain opens without error and holds nothing, which the query reports as
        // errSecItemNotFound and not as success with an empty array.
        QVERIFY(Enumerate(keychain, &status).isEmpty());
        QCOMPARE(status, OSStatus(errSecItemNotFound));

        // The final `true` runs the tool with privileges, which the admin domain chosen by "-d"
        // requires; securityToolFailures has the row without them.
        auto add = [&](const QString& trust, const QString& file) {
            return mac.Tool(QStringLiteral("usr/bin/security"),
                            {"add-trusted-cert", "-d", "-r", trust, "-k", keychain, file}, true);
        };
        QCOMPARE(add(QStringLiteral("trustAsRoot"), root_).code, 0);
        QCOMPARE(add(QStringLiteral("trustAsRoot"), intermediate_).code, 0);
        // Adding the same certificate again changes its trust, it does not duplicate it.
        QCOMPARE(add(QStringLiteral("trustRoot"), root_).code, 0);
        // The order is that of the first addition. The root was added first and again last, yet it
        // stays in front and appears once.
        QCOMPARE(Enumerate(keychain, &status),
                 QList<QByteArray>({ReadAll(root_), ReadAll(intermediate_)}));
        QCOMPARE(status, OSStatus(errSecSuccess));

        const auto listing = Fixture({"keychain", keychain});
        QCOMPARE(listing.code, 0);
        QCOMPARE(listing.Lines().size(), 2);
        // The root's line shows trustRoot from its second add in place of the earlier trustAsRoot,
        // while the intermediate keeps its own setting.
        QVERIFY(listing.Lines()[0].startsWith(QStringLiteral("trustRoot\tadmin\t")));
        QVERIFY(listing.Lines()[1].startsWith(QStringLiteral("trustAsRoot\tadmin\t")));
        // Written through a temporary file that is renamed: nothing else is left behind.
        QCOMPARE(QDir(mac.Path(QStringLiteral("Library/Keychains")))
                     .entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("System.keychain")});
    }

    // The tool adds first and then sets the trust, which the trust prompt may refuse; the
    // trust settings read back as the Security framework gives them.
    void trustSettingsAfterTheAdd_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("trust");
        QTest::addColumn<bool>("adminDomain");
        QTest::addColumn<int>("code");
        // -1: no settings (errSecItemNotFound); 0: the empty array; else the one result.
        QTest::addColumn<int>("result");
        // For trustRoot the expected settings are an empty array, which the Security framework
        // reads as full trust. That differs from having no settings, which is -1 here.
        QTest::newRow("root") << QStringList() << "trustRoot" << true << 0 << 0;
        QTest::newRow("as root") << QStringList{"allow"} << "trustAsRoot" << true << 0
                                 << int(kSecTrustSettingsResultTrustAsRoot);
        QTest::newRow("deny") << QStringList() << "deny" << true << 0
                              << int(kSecTrustSettingsResultDeny);
        // Without "-d" the tool still succeeds, but the test reads the admin domain, and nothing
        // was written there.
        QTest::newRow("user domain") << QStringList() << "trustRoot" << false << 0 << -1;
        QTest::newRow("refused") << QStringList{"deny"} << "trustRoot" << true << 1 << -1;
        QTest::newRow("cancelled") << QStringList{"cancel"} << "trustAsRoot" << true << 1 << -1;
    }
    void trustSettingsAfterTheAdd() {
        QFETCH(QStringList, answers);
        QFETCH(QString, trust);
        QFETCH(bool, adminDomain);
        QFETCH(int, code);
        QFETCH(int, result);
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        // Rows without answers leave the prompt as SimulatedMac sets it up, and their expected
        // exit code 0 shows that it then agrees.
        if (!answers.isEmpty()) {
            QCOMPARE(Fixture(QStringList{"trust-answers", mac.Root()} + answers).code, 0);
        }
        const QString keychain = mac.Path(QStringLiteral("Library/Keychains/System.keychain"));
        QStringList args{"add-trusted-cert", "-r", trust, "-k", keychain, intermediate_};
        if (adminDomain) {
            // Index 1 is right behind the command name, giving "add-trusted-cert -d -r ...". Any
            // later odd position would do, but an even one would part an option from its value.
            args.insert(1, QStringLiteral("-d"));
        }
        const auto run = mac.Tool(QStringLiteral("usr/bin/security"), args, true);
        QCOMPARE(run.code, code);
        // The message has to name the failing call exactly when the exit code is not 0, so a
        // successful run must not mention it either.
        QCOMPARE(run.err.contains("SecTrustSettingsSetTrustSettings"), code != 0);
        // Added in every case, refused trust or not.
        OSStatus status = 0;
        QCOMPARE(Enumerate(keychain, &status), QList<QByteArray>{ReadAll(intermediate_)});

        // The two calls below run in this process, so the variable is pointed at this Mac for
        // them. It is put back before the next check, because a failing QCOMPARE returns at once
        // and would leave it changed for later tests.
        const QByteArray saved = qgetenv("SORVANE_SYSROOT");
        qputenv("SORVANE_SYSROOT", mac.Root().toUtf8());
        QCFType<SecCertificateRef> certificate = Certificate(ReadAll(intermediate_));
        QCFType<CFArrayRef> settings;
        status =
            SecTrustSettingsCopyTrustSettings(certificate, kSecTrustSettingsDomainAdmin, &settings);
        // The tool never writes to the system domain, so errSecItemNotFound is expected in every
        // row. No reference is handed out then, and the plain pointer needs no release.
        CFArrayRef system = nullptr;
        const OSStatus systemStatus =
            SecTrustSettingsCopyTrustSettings(certificate, kSecTrustSettingsDomainSystem, &system);
        qputenv("SORVANE_SYSROOT", saved);
        QCOMPARE(systemStatus, OSStatus(errSecItemNotFound));
        if (result < 0) {
            QCOMPARE(status, OSStatus(errSecItemNotFound));
            QVERIFY(settings == nullptr);
            // There is no array in these rows, and counting the elements of a null one below would
            // crash.
            return;
        }
        QCOMPARE(status, errSecSuccess);
        QCOMPARE(int(CFArrayGetCount(settings)), result == 0 ? 0 : 1);
        if (result > 0) {
            // The dictionary and the number in it are borrowed from `settings`, which outlives
            // both.
            auto constraints = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(settings, 0));
            auto number = static_cast<CFNumberRef>(
                CFDictionaryGetValue(constraints, kSecTrustSettingsResult));
            SInt32 value = 0;
            QVERIFY(number && CFNumberGetValue(number, kCFNumberSInt32Type, &value));
            QCOMPARE(int(value), result);
        }
    }

    // The rows are built before the test's SimulatedMac exists, so its paths are not known yet.
    // Words such as "@keychain" stand for them and are replaced in securityToolFailures.
    void securityToolFailures_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("privileged");
        const QString kc = QStringLiteral("@keychain");
        QTest::newRow("file that is no certificate")
            << QStringList{"add-trusted-cert", "-d", "-r", "trustRoot", "-k", kc, "@garbage"}
            << true;
        QTest::newRow("empty file path")
            << QStringList{"add-trusted-cert", "-d", "-r", "trustRoot", "-k", kc, ""} << true;
        QTest::newRow("missing file")
            << QStringList{"add-trusted-cert", "-d", "-r", "trustRoot", "-k", kc,
                           "/nonexistent.der"}
            << true;
        QTest::newRow("missing keychain")
            << QStringList{"add-trusted-cert", "-d", "-r", "trustRoot", "-k", "@missing", "@root"}
            << true;
        // "@outside" is a copy of the real keychain, so its place is the only thing that can be
        // wrong with it.
        QTest::newRow("keychain outside the Mac")
            << QStringList{"add-trusted-cert", "-d", "-r", "trustRoot", "-k", "@outside", "@root"}
            << true;
        // The arguments are otherwise in order; the missing privilege alone has to cause the
        // failure.
        QTest::newRow("admin domain without rights")
            << QStringList{"add-trusted-cert", "-d", "-r", "trustRoot", "-k", kc, "@root"} << false;
        QTest::newRow("unknown trust setting")
            << QStringList{"add-trusted-cert", "-d", "-r", "trustAll", "-k", kc, "@root"} << true;
        QTest::newRow("unknown command") << QStringList{"delete-keychain", kc} << true;
    }
    void securityToolFailures() {
        QFETCH(QStringList, args);
        QFETCH(bool, privileged);
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        const QString keychain = mac.Path(QStringLiteral("Library/Keychains/System.keychain"));
        const QString garbage = mac.Scratch(QStringLiteral("garbage.der"));
        const QString outside = mac.Scratch(QStringLiteral("outside.keychain"));
        // The copy also allows the last check to compare this file with the same bytes as the
        // keychain.
        QFile::copy(keychain, outside);
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("garbage");
        file.close();
        // Works on the fetched copy of the row by reference. Arguments without a marker, such as
        // "-k" or the empty path, pass through unchanged.
        for (QString& a : args) {
            a.replace(QStringLiteral("@keychain"), keychain)
                .replace(QStringLiteral("@garbage"), garbage)
                .replace(QStringLiteral("@missing"),
                         mac.Path(QStringLiteral("Library/Keychains/none.keychain")))
                .replace(QStringLiteral("@outside"), outside)
                .replace(QStringLiteral("@root"), root_);
        }
        // Taken right before the run, so that a failure is shown to leave the keychain as it was,
        // byte for byte, with no half-done add.
        const QByteArray before = ReadAll(keychain);
        const auto run = mac.Tool(QStringLiteral("usr/bin/security"), args, privileged);
        QVERIFY(run.code != 0);
        QVERIFY(!run.err.isEmpty());
        QCOMPARE(ReadAll(keychain), before);
        QCOMPARE(ReadAll(outside), before);
    }

    // Tells two failures apart: a path where no file exists, and a file that exists but is no
    // keychain, for which the root certificate serves. The reference must stay null after the
    // first, so nothing needs releasing.
    void keychainThatCannotBeOpened() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        SecKeychainRef keychain = nullptr;
        QCOMPARE(SecKeychainOpen(mac.Path(QStringLiteral("none.keychain")).toUtf8().constData(),
                                 &keychain),
                 OSStatus(errSecNoSuchKeychain));
        QCOMPARE(keychain, static_cast<SecKeychainRef>(nullptr));
        QCOMPARE(SecKeychainOpen(root_.toUtf8().constData(), &keychain),
                 OSStatus(errSecInvalidKeychain));
    }

private:
    // Removes the directory with its files when the test object is destroyed, which is after the
    // last test.
    QTemporaryDir dir_;
    QString root_;
    QString intermediate_;
    QString noName_;
};

QTEST_GUILESS_MAIN(TstStandinCertificates)
#include "tst_standin_certificates.moc"
