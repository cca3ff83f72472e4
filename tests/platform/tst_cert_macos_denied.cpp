// The administrator dialog cancelled: no certificate is trusted and the step fails. A process
// of its own, because the authorization is asked for once per run.
#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

#include "crypto/manager.h"
#include "tests/platform/mac_fixture.h"
#include "tests/support/http_server.h"
#include "tests/support/test_log.h"

using Sorvane::Crypto::Status;
using Sorvane::Crypto::StoreType;

// Serves a root certificate from a local TLS server, asks the manager to add it to the machine
// store while the simulated Mac cancels the authorization, and then checks that nothing got
// through. The returned status comes first, then the log and the authorization record, and last
// the system keychain itself. The test CA must be in the environment before the manager is created
// and the download starts.
class TestCertMacosDenied : public QObject {
    Q_OBJECT

private slots:
    void cancelledAuthorization() {
        const auto data = Sorvane::Test::UseTempDataDir();
        QVERIFY(data);
        Sorvane::Test::MacFixture mac;
        QVERIFY(mac.Create({QStringLiteral("cancel")}));
        mac.KeepUntilExit();
        QTemporaryDir served;
        const QString cert = QDir(served.path()).filePath("root.der");
        QVERIFY(mac.Fixture({"cert", cert, "--cn", "Refused Root"}));
        Sorvane::Test::HttpServer server;
        QVERIFY(server.Start(served.path()));
        QString caCert, caKey;
        QVERIFY(Sorvane::Test::HttpServer::MakeTestCertificate(mac.Scratch(QString()), &caCert,
                                                               &caKey));
        QVERIFY(server.StartTls(caCert, caKey));
        qputenv("SORVANE_CA_FILE", caCert.toUtf8());

        // The log belongs to the whole process, so its length is remembered and only later
        // messages are examined.
        const int mark = Sorvane::Test::LogLines().size();
        Sorvane::Crypto::Manager manager;
        QCOMPARE(manager.AddCertToStore(server.TlsUrl("/root.der").toStdString(),
                                        StoreType::kMachineRoot),
                 Status::kSystemError);
        const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
        QVERIFY2(!lines.filter("[ERROR] SystemManager::AddCert: Authorization error: ").isEmpty(),
                 qPrintable(lines.join('\n')));
        // The attempt is on record, refused: no tool ran.
        for (const QJsonObject& event : mac.AuthorizationRecord()) {
            // The loop also passes when no launch was recorded; a recorded one must carry a
            // non-zero status.
            if (event.value("event").toString() == QLatin1String("launch")) {
                QVERIFY(event.value("status").toInt() != 0);
            }
        }
        QString listing;
        // Listing the keychain file directly checks the outcome independently of what the manager
        // reported.
        QVERIFY(mac.Fixture({"keychain", mac.At("Library/Keychains/System.keychain")}, &listing));
        QVERIFY2(!listing.contains("Refused Root"), qPrintable(listing));
    }
};

QTEST_GUILESS_MAIN(TestCertMacosDenied)
#include "tst_cert_macos_denied.moc"
