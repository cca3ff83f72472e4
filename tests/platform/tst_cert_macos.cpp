// Root certificates into the simulated Mac's System keychain: records read through the
// Security stand-in, the keychain tool run with administrator rights, and the checks after it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QtTest>

#include <memory>

#include "core/configuration.h"
#include "crypto/manager.h"
#include "platform/macos/cert_macos.h"
#include "platform/macos/system_manager_macos.h"
#include "tests/platform/mac_fixture.h"
#include "tests/support/hostile.h"
#include "tests/support/http_server.h"
#include "tests/support/privilege.h"
#include "tests/support/test_log.h"

using Sorvane::Crypto::Status;
using Sorvane::Crypto::StoreType;
using Sorvane::Test::HttpResponse;
using Sorvane::Test::HttpServer;
using Sorvane::Test::MacFixture;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<unsigned char> Bytes(const QByteArray& data) {
    return std::vector<unsigned char>(data.begin(), data.end());
}

QByteArray Pem(const QByteArray& der) {
    return "-----BEGIN CERTIFICATE-----\n" + der.toBase64() + "\n-----END CERTIFICATE-----\n";
}

}  // namespace

class TestCertMacos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        data_ = Sorvane::Test::UseTempDataDir();
        QVERIFY(data_);
        QVERIFY(mac_.Create());
        mac_.KeepUntilExit();
        QVERIFY(served_.isValid());
        QVERIFY(Sorvane::Test::GiveToUser(served_.path()));
        QVERIFY(server_.Start(served_.path()));
        // Root certificates come over https only: the downloads trust the server's CA.
        QString cert, key;
        QVERIFY(HttpServer::MakeTestCertificate(mac_.Scratch(QString()), &cert, &key));
        QVERIFY(server_.StartTls(cert, key));
        qputenv("SORVANE_CA_FILE", cert.toUtf8());

        root_ = mac_.Scratch("root.der");
        rootKey_ = mac_.Scratch("root.key");
        QVERIFY(mac_.Fixture({"cert", root_, "--cn", "Sorvane Test Root", "--serial", "008f1a",
                              "--key-out", rootKey_}));
        intermediate_ = mac_.Scratch("intermediate.der");
        QVERIFY(mac_.Fixture({"cert", intermediate_, "--cn", "Sorvane Test CA", "--issuer", root_,
                              "--issuer-key", rootKey_}));
        Serve("root.der", ReadAll(root_));
        Serve("intermediate.cer", ReadAll(intermediate_));
        // A root of its own: one already trusted is not added again.
        const QString pemRoot = mac_.Scratch("pem-root.der");
        QVERIFY(mac_.Fixture({"cert", pemRoot, "--cn", "Sorvane Test PEM Root"}));
        const QByteArray der = ReadAll(pemRoot);
        Serve("root.pem",
              "-----BEGIN CERTIFICATE-----\n" + der.toBase64() + "\n-----END CERTIFICATE-----\n");
        Serve("junk.cer", "this is no certificate\n");
    }

    void recordFields() {
        Sorvane::Platform::Cert cert;
        cert.Init(Bytes(ReadAll(root_)), "/tmp/root.der");
        QVERIFY(cert.Handle() != nullptr);
        QCOMPARE(QString::fromStdString(cert.Name()), QStringLiteral("Sorvane Test Root"));
        QCOMPARE(QString::fromStdString(cert.SerialNb()), QStringLiteral("0x008f1a"));
        QVERIFY(!cert.Issuer().empty());
        QVERIFY(cert.IsSelfSigned());
        QVERIFY(!cert.DateValidFrom().empty());
        QVERIFY(!cert.DateValidTo().empty());
        QCOMPARE(QString::fromStdString(cert.FilePath()), QStringLiteral("/tmp/root.der"));

        Sorvane::Platform::Cert child;
        child.Init(Bytes(ReadAll(intermediate_)), "");
        QVERIFY(!child.IsSelfSigned());
        QCOMPARE(child.Issuer(), cert.Subject());

        // Moving hands the handle over; the source releases nothing.
        Sorvane::Platform::Cert moved(std::move(cert));
        QVERIFY(moved.Handle() != nullptr);
        QVERIFY(cert.Handle() == nullptr);
    }

    void notACertificate() {
        const int mark = Sorvane::Test::LogLines().size();
        Sorvane::Platform::Cert cert;
        cert.Init(Bytes("no certificate"), "/tmp/x.cer");
        QVERIFY(cert.Handle() == nullptr);
        QVERIFY(cert.Name().empty());
        QVERIFY(cert.DateValidFrom().empty());
        QCOMPARE(QString::fromStdString(cert.FilePath()), QStringLiteral("/tmp/x.cer"));
        QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
                 QStringList{"[ERROR] Cert: SecCertificateRef is NULL"});
    }

    // Only a file that is a certificate is read as one: DER that is one certificate and nothing
    // more, or PEM from its first line. A parser that looked further would read another root
    // out of the same bytes.
    void certificateForms_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");  // empty: nothing is read
        const QByteArray der = ReadAll(root_);
        const QByteArray other = Pem(ReadAll(intermediate_));
        const QString root = QStringLiteral("Sorvane Test Root");
        QTest::newRow("DER") << der << root;
        QTest::newRow("PEM") << Pem(der) << root;
        QTest::newRow("PEM after white space") << " \r\n\t" + Pem(der) << root;
        QTest::newRow("DER with a PEM block after it") << der + "\n" + other << QString();
        QTest::newRow("DER with a byte after it") << der + '\0' << QString();
        QTest::newRow("DER cut short") << der.left(der.size() - 1) << QString();
        QTest::newRow("PEM after junk") << "junk\n" + other << QString();
        QTest::newRow("PEM after a DER") << der + other << QString();
        QTest::newRow("two PEM blocks") << Pem(der) + other << QString();
        QTest::newRow("PEM with junk after it") << Pem(der) + "junk\n" << QString();
        QTest::newRow("PEM of DER with a byte after it") << Pem(der + '\0') << QString();
    }
    void certificateForms() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        const int mark = Sorvane::Test::LogLines().size();
        Sorvane::Platform::Cert cert;
        cert.Init(Bytes(bytes), "/tmp/form.cer");
        QCOMPARE(cert.Handle() != nullptr, !name.isEmpty());
        QCOMPARE(QString::fromStdString(cert.Name()), name);
        QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
                 name.isEmpty() ? QStringList{"[ERROR] Cert: SecCertificateRef is NULL"}
                                : QStringList());
    }

    void datesFollowTheLocale() {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Sorvane::Platform::Cert us;
        us.Init(Bytes(ReadAll(root_)), "");
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        Sorvane::Platform::Cert ru;
        ru.Init(Bytes(ReadAll(root_)), "");
        QLocale::setDefault(saved);
        QVERIFY(!us.DateValidFrom().empty());
        QVERIFY(us.DateValidFrom() != ru.DateValidFrom());
    }

    void otherStoresAreNotServed_data() {
        QTest::addColumn<int>("store");
        QTest::newRow("user personal") << int(StoreType::kUserPersonal);
        QTest::newRow("user root") << int(StoreType::kUserRoot);
        QTest::newRow("machine personal") << int(StoreType::kMachinePersonal);
    }
    void otherStoresAreNotServed() {
        QFETCH(int, store);
        const int mark = Sorvane::Test::LogLines().size();
        Sorvane::Platform::SystemManager manager;
        QCOMPARE(manager.OpenSystemCertsStore(static_cast<StoreType>(store)),
                 Status::kNoRealization);
        QVERIFY(Sorvane::Test::LogMessagesSince(mark).isEmpty());
        QCOMPARE(manager.OpenSmartcardStore("any card"), Status::kSuccess);
        QVERIFY(manager.EnumSmartcards().empty());
    }

    // A self-signed root is trusted with "trustRoot", an intermediate with "trustAsRoot";
    // both are in the keychain afterwards, and the user was asked once for the whole run.
    void rootAndIntermediate() {
        const int launchesBefore = mac_.Launches("/usr/bin/security").size();
        Sorvane::Crypto::Manager manager;
        QCOMPARE(manager.AddCertToStore(server_.TlsUrl("/root.der").toStdString(),
                                        StoreType::kMachineRoot),
                 Status::kSuccess);
        QCOMPARE(manager.AddCertToStore(server_.TlsUrl("/intermediate.cer").toStdString(),
                                        StoreType::kMachineRoot),
                 Status::kSuccess);

        const QList<QStringList> launches = mac_.Launches("/usr/bin/security");
        QCOMPARE(launches.size(), launchesBefore + 2);
        const QString keychain = mac_.At("Library/Keychains/System.keychain");
        // Root trusts the copy it made of each download, and removes it afterwards.
        QCOMPARE(launches.at(launchesBefore),
                 (QStringList{"add-trusted-cert", "-d", "-r", "trustRoot", "-k", keychain,
                              Staged("root.der")}));
        QCOMPARE(launches.at(launchesBefore + 1),
                 (QStringList{"add-trusted-cert", "-d", "-r", "trustAsRoot", "-k", keychain,
                              Staged("intermediate.cer")}));
        const QString downloads = QDir(data_->path()).filePath("Downloads/");
        QCOMPARE(mac_.Launches("/bin/cp").last(),
                 (QStringList{downloads + "intermediate.cer", Staged("intermediate.cer")}));
        QVERIFY(!QFileInfo::exists(Staged(QString())));

        QString listing;
        QVERIFY(mac_.Fixture({"keychain", keychain}, &listing));
        QVERIFY2(listing.contains("trustRoot") && listing.contains("Sorvane Test Root"),
                 qPrintable(listing));
        QVERIFY2(listing.contains("trustAsRoot") && listing.contains("Sorvane Test CA"),
                 qPrintable(listing));

        Sorvane::Platform::SystemManager store;
        QCOMPARE(store.OpenSystemCertsStore(StoreType::kMachineRoot), Status::kSuccess);
        QStringList names;
        for (const auto& cert : store.EnumCerts()) {
            names << QString::fromStdString(cert->Name());
            QVERIFY(cert->FilePath().empty());
        }
        QVERIFY(names.contains("Sorvane Test Root"));
        QVERIFY(names.contains("Sorvane Test CA"));

        int requests = 0;
        for (const QJsonObject& event : mac_.AuthorizationRecord()) {
            requests += event.value("event").toString() == QLatin1String("request");
        }
        QCOMPARE(requests, 1);
    }

    void pemIsAddedLikeDer() {
        Sorvane::Crypto::Manager manager;
        QCOMPARE(manager.AddCertToStore(server_.TlsUrl("/root.pem").toStdString(),
                                        StoreType::kMachineRoot),
                 Status::kSuccess);
        QCOMPARE(mac_.Launches("/usr/bin/security").last().last(), Staged("root.pem"));
    }

    void swappedCertificate_data() {
        QTest::addColumn<bool>("alreadyTrusted");
        QTest::newRow("the real root is new") << false;
        QTest::newRow("the real root is already trusted") << true;
    }
    // The downloaded file is swapped after it was read: what root trusts is the certificate that
    // was read or nothing, never "Evil Root", and the step does not pass for done.
    void swappedCertificate() {
        QFETCH(bool, alreadyTrusted);
        const QString tag = alreadyTrusted ? "Trusted" : "New";
        const QString real = mac_.Scratch("real-" + tag + ".der");
        QVERIFY(mac_.Fixture({"cert", real, "--cn", "Sorvane Real " + tag}));
        const QString evil = mac_.Scratch("evil-" + tag + ".der");
        QVERIFY(mac_.Fixture({"cert", evil, "--cn", "Evil Root " + tag}));
        if (alreadyTrusted) {
            Serve("real-" + tag + ".der", ReadAll(real));
            QCOMPARE(
                Sorvane::Crypto::Manager().AddCertToStore(
                    server_.TlsUrl("/real-" + tag + ".der").toStdString(), StoreType::kMachineRoot),
                Status::kSuccess);
        }
        // Read from the file, which a process of the user then swaps.
        const QString download = mac_.Scratch("Downloads/" + tag + ".der");
        QVERIFY(QDir().mkpath(QFileInfo(download).path()));
        QVERIFY(QFile::copy(evil, download));
        Sorvane::Platform::Cert record;
        record.Init(Bytes(ReadAll(real)), download.toStdString());
        const int launches = mac_.Launches("/usr/bin/security").size();

        const int mark = Sorvane::Test::LogLines().size();
        // The certificate that was read is trusted already: nothing is staged or added, and
        // the step is done; otherwise the swap is caught.
        QCOMPARE(Sorvane::Crypto::Manager().AddCertToStore(record, StoreType::kMachineRoot),
                 alreadyTrusted ? Status::kSuccess : Status::kSystemError);
        const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
        QVERIFY2(
            lines.contains(alreadyTrusted
                               ? "[TRACE] AddCertToStore: adding \"Sorvane Real " + tag +
                                     "\": already trusted"
                               : "[ERROR] SystemManager::AddCert: the staged copy of " + download +
                                     " is not the certificate that was read; nothing added"),
            qPrintable(lines.join('\n')));
        QCOMPARE(mac_.Launches("/usr/bin/security").size(), launches);
        QString listing;
        QVERIFY(mac_.Fixture({"keychain", mac_.At("Library/Keychains/System.keychain")}, &listing));
        QVERIFY2(!listing.contains("Evil Root"), qPrintable(listing));
        QVERIFY(!QFileInfo::exists(Staged(QString())));
    }

    // A process of the user's writes its own root, as PEM, into the download while it comes
    // (the server pauses mid-body): what root trusts is the certificate received or nothing,
    // never that root.
    void writtenIntoTheDownload() {
        const QString evil = mac_.Scratch("evil-part.der");
        QVERIFY(mac_.Fixture({"cert", evil, "--cn", "Evil Part Root"}));
        const QString real = mac_.Scratch("received.der");
        QVERIFY(mac_.Fixture({"cert", real, "--cn", "Sorvane Received Root"}));
        HttpResponse paused;
        paused.body = ReadAll(real);
        paused.chunkSize = paused.body.size() / 2;
        paused.chunkDelayMs = 1500;
        server_.SetResponse("/received.der", paused);
        const QString downloads = QDir(data_->path()).filePath("Downloads");
        Sorvane::Test::PartFileWriter writer(downloads, paused.chunkSize, 8192, Pem(ReadAll(evil)));

        const int mark = Sorvane::Test::LogLines().size();
        const Status status = Sorvane::Crypto::Manager().AddCertToStore(
            server_.TlsUrl("/received.der").toStdString(), StoreType::kMachineRoot);
        const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
        QVERIFY2(writer.Wrote(), qPrintable(lines.join('\n')));
        QCOMPARE(status, Status::kSystemError);
        QVERIFY2(lines.contains("[TRACE] AddCertToStore: adding \"Sorvane Received Root\""),
                 qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains("[ERROR] SystemManager::AddCert: the staged copy of " + downloads +
                                "/received.der is not the certificate that was read; nothing "
                                "added"),
                 qPrintable(lines.join('\n')));
        QString listing;
        QVERIFY(mac_.Fixture({"keychain", mac_.At("Library/Keychains/System.keychain")}, &listing));
        QVERIFY2(!listing.contains("Evil Part Root"), qPrintable(listing));
        QVERIFY(!QFileInfo::exists(Staged(QString())));
    }

    // Nothing is trusted for a file that holds no certificate, and the step fails.
    void junkIsNotAdded() {
        const int launches = mac_.Launches("/usr/bin/security").size();
        const int mark = Sorvane::Test::LogLines().size();
        Sorvane::Crypto::Manager manager;
        QVERIFY(manager.AddCertToStore(server_.TlsUrl("/junk.cer").toStdString(),
                                       StoreType::kMachineRoot) != Status::kSuccess);
        QCOMPARE(mac_.Launches("/usr/bin/security").size(), launches);
        bool named = false;
        for (const QString& line : Sorvane::Test::LogMessagesSince(mark)) {
            named |= line.startsWith("[ERROR]") && line.contains("junk.cer");
        }
        QVERIFY(named);
    }

    // The keychain tool is launched but adds nothing: that is no success.
    void failingToolIsASystemError() {
        const QString tool = mac_.At("usr/bin/security");
        const QString saved = mac_.Scratch("security.saved");
        {
            // The Mac's tools are root's.
            Sorvane::Test::AsRoot root;
            QVERIFY(QFile::rename(tool, saved));
            QFile script(tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // As security does, the reason goes to standard error, which is joined to the output.
            script.write(
                "#!/bin/sh\necho 'SecTrustSettingsSetTrustSettings: refused' >&2\nexit 1\n");
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }

        const QString other = mac_.Scratch("other.der");
        QVERIFY(mac_.Fixture({"cert", other, "--cn", "Never Trusted"}));
        Serve("other.der", ReadAll(other));
        const int mark = Sorvane::Test::LogLines().size();
        Sorvane::Crypto::Manager manager;
        const Status status = manager.AddCertToStore(server_.TlsUrl("/other.der").toStdString(),
                                                     StoreType::kMachineRoot);
        {
            Sorvane::Test::AsRoot root;
            QFile::remove(tool);
            QVERIFY(QFile::rename(saved, tool));
        }
        QCOMPARE(status, Status::kSystemError);
        const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
        QCOMPARE(lines
                     .filter("[TRACE] SystemManager::AddCert: security output: "
                             "SecTrustSettingsSetTrustSettings: refused")
                     .size(),
                 1);
        QVERIFY2(lines.contains(
                     "[ERROR] SystemManager::AddCert: tool /usr/bin/security exited with status 1"),
                 qPrintable(lines.join('\n')));
    }

    // The tool adds the certificate and then the trust prompt is refused: the certificate is
    // in the System keychain but not trusted, which is no success.
    void refusedTrustIsASystemError_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("denied") << "deny";
        QTest::newRow("cancelled") << "cancel";
    }
    void refusedTrustIsASystemError() {
        QFETCH(QString, answer);
        const QString file = "untrusted-" + answer + ".der";
        const QString cert = mac_.Scratch(file);
        QVERIFY(mac_.Fixture({"cert", cert, "--cn", "Untrusted " + answer}));
        Serve(file, ReadAll(cert));
        QVERIFY(mac_.Fixture({"trust-answers", mac_.Root(), answer}));
        const int mark = Sorvane::Test::LogLines().size();
        const Status status = Sorvane::Crypto::Manager().AddCertToStore(
            server_.TlsUrl("/" + file).toStdString(), StoreType::kMachineRoot);
        QVERIFY(mac_.Fixture({"trust-answers", mac_.Root(), "allow"}));
        QCOMPARE(status, Status::kSystemError);

        QString listing;
        QVERIFY(mac_.Fixture({"keychain", mac_.At("Library/Keychains/System.keychain")}, &listing));
        QVERIFY2(!listing.split('\n').filter("Untrusted " + answer).filter("-\t-\t").isEmpty(),
                 qPrintable(listing));
        const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
        QVERIFY2(!lines.filter("[ERROR] SystemManager::AddCert: ").isEmpty(),
                 qPrintable(lines.join('\n')));
        QCOMPARE(lines.last(),
                 "[TRACE] AddCertToStore: adding \"Untrusted " + answer + "\": failed");
    }

    // A keychain tool that ends well but leaves other trust than asked for: the read-back of
    // the admin trust settings tells it, whatever the tool's exit status says.
    void trustReadBack_data() {
        QTest::addColumn<QString>("call");  // how the stand-in's tool is called instead
        QTest::addColumn<bool>("selfSigned");
        QTest::addColumn<int>("status");
        const QString real = "\"$(dirname \"$0\")/security.real\" ";
        QTest::newRow("as asked") << real + "\"$@\"" << true << int(Status::kSuccess);
        QTest::newRow("as asked, intermediate")
            << real + "\"$@\"" << false << int(Status::kSuccess);
        QTest::newRow("user domain") << real + "\"$1\" \"$3\" \"$4\" \"$5\" \"$6\" \"$7\"" << true
                                     << int(Status::kSystemError);
        QTest::newRow("unspecified") << real + "\"$1\" -d -r unspecified -k \"$6\" \"$7\"" << true
                                     << int(Status::kSystemError);
        QTest::newRow("denied") << real + "\"$1\" -d -r deny -k \"$6\" \"$7\"" << false
                                << int(Status::kSystemError);
        QTest::newRow("as root for a root") << real + "\"$1\" -d -r trustAsRoot -k \"$6\" \"$7\""
                                            << true << int(Status::kSystemError);
        QTest::newRow("root for an intermediate")
            << real + "\"$1\" -d -r trustRoot -k \"$6\" \"$7\"" << false
            << int(Status::kSystemError);
    }
    void trustReadBack() {
        QFETCH(QString, call);
        QFETCH(bool, selfSigned);
        QFETCH(int, status);
        const QString tool = mac_.At("usr/bin/security");
        {
            Sorvane::Test::AsRoot root;
            QVERIFY(QFile::rename(tool, tool + ".real"));
            QFile script(tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // -p: run by root through the run script, it must keep root to call the tool.
            script.write(("#!/bin/sh -p\nexec " + call + "\n").toUtf8());
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }

        const QString name = QStringLiteral("Read Back %1").arg(QTest::currentDataTag());
        const QString file = QStringLiteral("readback-%1.der").arg(serial_);
        const QString cert = mac_.Scratch(file);
        QStringList make{"cert", cert, "--cn", name, "--serial", QString::number(++serial_)};
        if (!selfSigned) {
            make << "--issuer" << root_ << "--issuer-key" << rootKey_;
        }
        QVERIFY(mac_.Fixture(make));
        Serve(file, ReadAll(cert));
        const Status got = Sorvane::Crypto::Manager().AddCertToStore(
            server_.TlsUrl("/" + file).toStdString(), StoreType::kMachineRoot);
        {
            Sorvane::Test::AsRoot root;
            QFile::remove(tool);
            QVERIFY(QFile::rename(tool + ".real", tool));
        }
        QCOMPARE(int(got), status);
    }

    void keychainThatCannotBeOpened() {
        const QString keychain = mac_.At("Library/Keychains/System.keychain");
        const QString saved = mac_.Scratch("System.keychain.saved");
        QVERIFY(Sorvane::Test::AsRootDo([&] { return QFile::rename(keychain, saved); }));
        const int mark = Sorvane::Test::LogLines().size();
        Sorvane::Platform::SystemManager store;
        const Status status = store.OpenSystemCertsStore(StoreType::kMachineRoot);
        QVERIFY(Sorvane::Test::AsRootDo([&] { return QFile::rename(saved, keychain); }));
        QCOMPARE(status, Status::kSystemError);
        const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(
                     "[ERROR] SystemManager::OpenSystemCertsStore: SecKeychainOpen failed: -"),
                 qPrintable(lines.first()));
    }

    // Three addresses, the first failing: every one is tried, the two good ones land in the
    // keychain with their trust settings, and the step as a whole reports failure.
    void rootCertificateStepTriesEveryUrl() {
        const QString a = mac_.Scratch("step-a.der");
        const QString aKey = mac_.Scratch("step-a.key");
        const QString b = mac_.Scratch("step-b.der");
        QVERIFY(mac_.Fixture({"cert", a, "--cn", "Step Root", "--key-out", aKey}));
        QVERIFY(mac_.Fixture(
            {"cert", b, "--cn", "Step Intermediate", "--issuer", a, "--issuer-key", aKey}));
        Serve("step-a.der", ReadAll(a));
        Serve("step-b.der", ReadAll(b));
        server_.SetStatus("/missing.der", 404);
        server_.ClearRequests();

        Sorvane::Core::Configuration configuration;
        configuration.SetRootCertsUrls({server_.TlsUrl("/missing.der").toStdString(),
                                        server_.TlsUrl("/step-a.der").toStdString(),
                                        server_.TlsUrl("/step-b.der").toStdString()});
        QVERIFY(!configuration.InstallRootCerts());

        QStringList paths;
        for (const auto& request : server_.Requests()) {
            paths << QString::fromLatin1(request.path);
        }
        QCOMPARE(paths, (QStringList{"/missing.der", "/step-a.der", "/step-b.der"}));
        QString listing;
        QVERIFY(mac_.Fixture({"keychain", mac_.At("Library/Keychains/System.keychain")}, &listing));
        QStringList lines = listing.split('\n');
        QVERIFY2(!lines.filter("Step Root").filter("trustRoot").isEmpty(), qPrintable(listing));
        QVERIFY2(!lines.filter("Step Intermediate").filter("trustAsRoot").isEmpty(),
                 qPrintable(listing));
    }

    // The read-only look-up: only a certificate in the System keychain with the trust that
    // adding it would give counts, and nothing is launched or asked for to find out.
    void lookUpWithoutRights_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("root trusted as a root") << "step-a.der" << true;
        QTest::newRow("intermediate trusted as one") << "step-b.der" << true;
        QTest::newRow("PEM of a trusted root") << "root.pem" << true;
        QTest::newRow("in the keychain, trust refused") << "untrusted-deny.der" << false;
        QTest::newRow("never added") << "never-added.der" << false;
        QTest::newRow("not a certificate") << "junk.cer" << false;
        QTest::newRow("download fails") << "missing.der" << false;
    }
    void lookUpWithoutRights() {
        QFETCH(QString, file);
        QFETCH(bool, inPlace);
        if (file == "never-added.der") {
            const QString cert = mac_.Scratch(file);
            QVERIFY(mac_.Fixture({"cert", cert, "--cn", "Never Added"}));
            Serve(file, ReadAll(cert));
        }
        const int launches = mac_.Launches("/usr/bin/security").size();
        const int events = mac_.AuthorizationRecord().size();
        const QString keychain = mac_.At("Library/Keychains/System.keychain");
        const QByteArray before = ReadAll(keychain);
        const std::string url = server_.TlsUrl("/" + file).toStdString();

        QCOMPARE(Sorvane::Crypto::Manager().IsCertInStore(url, StoreType::kMachineRoot), inPlace);
        Sorvane::Core::Configuration configuration;
        configuration.SetRootCertsUrls({server_.TlsUrl("/step-a.der").toStdString(), url});
        QCOMPARE(configuration.CheckRootCerts(), inPlace);

        QCOMPARE(mac_.Launches("/usr/bin/security").size(), launches);
        QCOMPARE(mac_.AuthorizationRecord().size(), events);
        QCOMPARE(ReadAll(keychain), before);
    }

    // Adding a certificate that is already trusted as asked asks for nothing and succeeds.
    void trustedIsNotAddedAgain() {
        const int launches = mac_.Launches("/usr/bin/security").size();
        const int mark = Sorvane::Test::LogLines().size();
        QCOMPARE(Sorvane::Crypto::Manager().AddCertToStore(
                     server_.TlsUrl("/step-b.der").toStdString(), StoreType::kMachineRoot),
                 Status::kSuccess);
        QCOMPARE(mac_.Launches("/usr/bin/security").size(), launches);
        const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
        QVERIFY2(lines.contains("[TRACE] AddCertToStore: adding \"Step Intermediate\": already "
                                "trusted"),
                 qPrintable(lines.join('\n')));
        QCOMPARE(lines.last(), "[TRACE] AddCertToStore: adding \"Step Intermediate\": success");
    }

private:
    QString Staged(const QString& name) const {
        return mac_.At("Library/Application Support/Sorvane/Staging/" +
                       QString::number(QCoreApplication::applicationPid()) + "/" + name);
    }
    void Serve(const QString& name, const QByteArray& body) {
        QFile file(QDir(served_.path()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(body), qint64(body.size()));
    }

    std::unique_ptr<QTemporaryDir> data_;
    MacFixture mac_;
    QTemporaryDir served_;
    HttpServer server_;
    QString root_, rootKey_, intermediate_;
    int serial_ = 100;
};

QTEST_GUILESS_MAIN(TestCertMacos)
#include "tst_cert_macos.moc"
