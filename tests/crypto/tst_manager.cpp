#include <QtTest>

#include <QDir>
#include <QFile>
#include <QUrl>
#include <memory>

#include "core/global_holder.h"
#include "crypto/manager.h"
#include "tests/crypto/test_backend.h"
#include "tests/support/http_server.h"
#include "tests/support/test_log.h"

using namespace Sorvane::Crypto;
using Sorvane::Test::Backend;
using Sorvane::Test::HttpServer;
using Sorvane::Test::LogLines;
using Sorvane::Test::LogMessagesSince;
using Sorvane::Test::TestCert;

namespace {

// Gives expected log text the same type as the recorded lines, so QCOMPARE compares list with list
// and names the first index that differs.
QStringList Lines(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* line : lines) {
        out << QString::fromUtf8(line);
    }
    return out;
}

// Reduces certificates to their serial numbers and keeps their order, so one comparison checks
// both which certificates came back and in what sequence.
QStringList Serials(const std::vector<std::shared_ptr<Cert>>& certs) {
    QStringList out;
    for (const auto& cert : certs) {
        out << QString::fromStdString(cert->SerialNb());
    }
    return out;
}

// Matches by prefix, level tag included: "[TRACE] EnumCerts" covers EnumCertsOnSmartCards,
// EnumCertsOfSysUserStore and EnumCertsWithPrivateKey alike. The download tests use it to show
// that the manager logged nothing under its own operation names.
bool IsManagerLine(const QString& line) {
    for (const char* op : {"AddCertToStore", "EnumCerts"}) {
        if (line.startsWith(QString("[TRACE] ") + op) ||
            line.startsWith(QString("[ERROR] ") + op)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// QTest::addColumn and QFETCH carry values in QVariant, which needs both enums known to the
// meta-type system.
Q_DECLARE_METATYPE(StoreType)
Q_DECLARE_METATYPE(Status)

class TstManager : public QObject {
    Q_OBJECT
private slots:
    // The order matters: the server is started on the served folder, so that has to exist, and
    // StartTls takes the certificate and key files written just before. A failed QVERIFY here
    // makes QtTest skip the test functions, so they can use dir_ without checking it.
    void initTestCase() {
        dir_ = Sorvane::Test::UseTempDataDir();
        QVERIFY(dir_);
        QVERIFY(QDir(dir_->path()).mkdir("served"));
        QVERIFY(server_.Start(QDir(dir_->path()).filePath("served")));
        QString cert, key;
        QVERIFY(HttpServer::MakeTestCertificate(dir_->path(), &cert, &key));
        QVERIFY(HttpServer::TrustCertificate(cert));
        QVERIFY(server_.StartTls(cert, key));
    }
    // QtTest calls this before each test function and again before each data row, so backend
    // settings such as throwOnOpen do not leak from one row into the next.
    void init() {
        Backend::Get().Reset();
        mark_ = LogLines().size();
    }

    void addRecordToMachineRoot() {
        auto cert = TestCert::Make("Sorvane Root", "0x01", false);
        QCOMPARE(Manager().AddCertToStore(*cert, StoreType::kMachineRoot), Status::kSuccess);
        // Comparing the whole list fixes the wording, the order and the absence of extra lines.
        // The issuer is printed as hex digits, two per byte, so "4341" stands for two bytes, while
        // name and serial number appear as text.
        QCOMPARE(LogMessagesSince(mark_),
                 Lines({"[TRACE] AddCertToStore: cert: name \"Sorvane Root\", issuer \"4341\", "
                        "serialNb \"0x01\", dateValidFrom \"01.01.2026\", dateValidTo "
                        "\"01.01.2036\", hasPrivateKey \"false\"",
                        "[TRACE] AddCertToStore: opening cert store \"MachineRoot\"",
                        "[TRACE] AddCertToStore: opening cert store \"MachineRoot\": success",
                        "[TRACE] AddCertToStore: adding \"Sorvane Root\"",
                        "[TRACE] AddCertToStore: adding \"Sorvane Root\": success"}));
        QCOMPARE(Backend::Get().added, std::vector<std::string>{"Sorvane Root"});
    }

    // A record the store already trusts as asked is not handed to the backend again.
    void alreadyTrustedIsNotAddedAgain() {
        Backend::Get().trusted.insert("Sorvane Root");
        auto cert = TestCert::Make("Sorvane Root", "0x01", false);
        QCOMPARE(Manager().AddCertToStore(*cert, StoreType::kMachineRoot), Status::kSuccess);
        const QStringList lines = LogMessagesSince(mark_);
        QCOMPARE(lines.mid(lines.size() - 2),
                 Lines({"[TRACE] AddCertToStore: adding \"Sorvane Root\": already trusted",
                        "[TRACE] AddCertToStore: adding \"Sorvane Root\": success"}));
        QVERIFY(Backend::Get().added.empty());
    }

    // Stores the platform does not serve, and one that it refuses.
    void storeNotOpened_data() {
        // The column "opened" serves twice: it is the status given to the backend for MachineRoot
        // and the status AddCertToStore has to return.
        QTest::addColumn<StoreType>("store");
        QTest::addColumn<Status>("opened");
        QTest::addColumn<QString>("storeName");
        QTest::addColumn<QString>("statusText");
        QTest::newRow("UserRoot") << StoreType::kUserRoot << Status::kNoRealization << "UserRoot"
                                  << "no realization";
        QTest::newRow("UserPersonal")
            << StoreType::kUserPersonal << Status::kNoRealization << "UserPersonal"
            << "no realization";
        QTest::newRow("MachinePersonal")
            << StoreType::kMachinePersonal << Status::kNoRealization << "MachinePersonal"
            << "no realization";
        // A value with no name of its own still has to give a readable log line, with
        // "UnknownStore" in place of the name, and the same status as a store that is not served.
        QTest::newRow("outside the table")
            << static_cast<StoreType>(9) << Status::kNoRealization << "UnknownStore"
            << "no realization";
        QTest::newRow("refused") << StoreType::kMachineRoot << Status::kSystemError << "MachineRoot"
                                 << "system error";
    }
    void storeNotOpened() {
        QFETCH(StoreType, store);
        QFETCH(Status, opened);
        QFETCH(QString, storeName);
        QFETCH(QString, statusText);
        // This setting matters just for the "refused" row, which asks for MachineRoot. The other
        // rows ask for different stores, so their result comes from the state Reset() left.
        Backend::Get().storeStatus[static_cast<int>(StoreType::kMachineRoot)] = opened;
        auto cert = TestCert::Make("Root", "0x02", false);
        QCOMPARE(Manager().AddCertToStore(*cert, store), opened);
        const QStringList lines = LogMessagesSince(mark_);
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].startsWith("[TRACE] AddCertToStore: cert: name \"Root\""));
        const QString opening = "[TRACE] AddCertToStore: opening cert store \"" + storeName + "\"";
        // mid(1) drops the record line checked above. The three lines left show that a store that
        // does not open still ends in an "adding ... failed" line, although the backend was never
        // given the certificate.
        QCOMPARE(lines.mid(1), QStringList({opening, opening + ": " + statusText,
                                            "[TRACE] AddCertToStore: adding \"Root\": failed"}));
        QVERIFY(Backend::Get().added.empty());
    }

    // The two rows throw at different steps, opening the store and adding to it, and both have to
    // come back as kSystemError instead of letting the exception reach the caller.
    void systemErrorFromBackend_data() {
        QTest::addColumn<bool>("onAdd");
        QTest::newRow("opening throws") << false;
        QTest::newRow("AddCert throws") << true;
    }
    void systemErrorFromBackend() {
        QFETCH(bool, onAdd);
        Backend& b = Backend::Get();
        b.throwOnAdd = onAdd;
        if (!onAdd) {
            b.throwOnOpen = "MachineRoot";
        }
        auto cert = TestCert::Make("Root", "0x03", false);
        QCOMPARE(Manager().AddCertToStore(*cert, StoreType::kMachineRoot), Status::kSystemError);
        const QStringList lines = LogMessagesSince(mark_);
        // The backend uses a different error code for each step, so the logged message also proves
        // which step threw. The text is taken from the code at run time because its wording
        // depends on the platform.
        const std::error_code code = std::make_error_code(onAdd ? std::errc::operation_not_permitted
                                                                : std::errc::permission_denied);
        QVERIFY(
            lines.contains("[ERROR] AddCertToStore: " + QString::fromStdString(code.message())));
        // The closing line has to appear after an exception too, so each attempt in the log has an
        // outcome.
        QCOMPARE(lines.last(), QString("[TRACE] AddCertToStore: adding \"Root\": failed"));
    }

    // Raw DER bytes in the record line could end it early or forge a line of their own.
    void issuerBytesAreWrittenAsHex() {
        // The length 12 is passed explicitly because the bytes include a zero, at which a plain C
        // string would end. They are 0x30, a newline, zero and the nine characters "[ERROR] x",
        // which gives the 24 hex digits expected below, starting 30 0a 00 5b.
        auto cert = TestCert::Make("Root", "0x04", true, std::string("\x30\n\0[ERROR] x", 12), "s");
        Manager().AddCertToStore(*cert, StoreType::kMachineRoot);
        const QStringList lines = LogMessagesSince(mark_);
        // Five lines is the same count as for a plain record in addRecordToMachineRoot, so the
        // newline inside the issuer did not split the first line.
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines[0].contains(", issuer \"300a005b4552524f525d2078\", serialNb \"0x04\", "),
                 qPrintable(lines[0]));
        QVERIFY(lines[0].endsWith("hasPrivateKey \"true\""));
    }

    // With create off there is no backend to work with. Both forms of AddCertToStore have to
    // report that as a status, and enumeration has to return an empty list.
    void noBackend() {
        Backend::Get().create = false;
        auto cert = TestCert::Make("Root", "0x05", false);
        QCOMPARE(Manager().AddCertToStore(*cert, StoreType::kMachineRoot), Status::kNoRealization);
        QCOMPARE(LogMessagesSince(mark_).last(), QString("[ERROR] AddCertToStore: no realization"));
        // Moves the mark so that the exact comparison below sees the second call alone.
        mark_ = LogLines().size();
        QCOMPARE(Manager().AddCertToStore(Url("root.der").toStdString(), StoreType::kMachineRoot),
                 Status::kNoRealization);
        // The error is the sole line, with no DownloadFile line before it: the missing backend is
        // noticed before a download starts, which is why this test serves no file.
        QCOMPARE(LogMessagesSince(mark_), Lines({"[ERROR] AddCertToStore: no realization"}));
        QVERIFY(Manager().EnumCertsWithPrivateKey().empty());
    }

    // Here the backend exists but cannot supply an empty certificate record to load the file into.
    // The outcome matches noBackend, again with no DownloadFile line, so nothing is fetched that
    // could not be read.
    void noRecord() {
        Backend::Get().createCert = false;
        QCOMPARE(Manager().AddCertToStore(Url("root.der").toStdString(), StoreType::kMachineRoot),
                 Status::kNoRealization);
        QCOMPARE(LogMessagesSince(mark_), Lines({"[ERROR] AddCertToStore: no realization"}));
    }

    void addFromUrl() {
        // The test record is plain text: the second word becomes the name and the third the serial
        // number, so "00ff" shows up below as "0x00ff". The name has no spaces because they
        // separate the fields.
        Serve("root.der", "CERT Sorvane-Root 00ff");
        const QString url = Url("root.der");
        QCOMPARE(Manager().AddCertToStore(url.toStdString(), StoreType::kMachineRoot),
                 Status::kSuccess);
        const QString target = QDir(dir_->path()).filePath("Downloads/root.der");
        QVERIFY(QFile::exists(target));  // the file stays
        QCOMPARE(Backend::Get().added, std::vector<std::string>{"Sorvane-Root"});
        const QStringList lines = LogMessagesSince(mark_);
        const QString opening = "[TRACE] AddCertToStore: opening \"" + target + "\"";
        const int at = lines.indexOf(opening);
        // The condition at > 0 covers two cases: indexOf gives -1 when the line is missing, and 0
        // would leave no line before it for lines[at - 1] to read.
        QVERIFY2(at > 0, qPrintable(lines.join('\n')));
        // The download line has to come directly before the opening line, which shows that the
        // file is read after the downloader is done with it.
        QVERIFY(lines[at - 1].startsWith("[TRACE] DownloadFile " + url + " "));
        QCOMPARE(lines[at + 1], opening + ": success");
        QVERIFY(
            lines[at + 2].startsWith("[TRACE] AddCertToStore: cert: name \"Sorvane-Root\", issuer "
                                     "\"\", serialNb \"0x00ff\""));
        QCOMPARE(lines.last(), QString("[TRACE] AddCertToStore: adding \"Sorvane-Root\": success"));
    }

    // The name of the downloaded file: the last path segment, or the whole URL.
    void downloadTarget_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("fileName");
        // The address points to port 1 and not to the test server, and the download is expected to
        // fail. The target is checked through the start line, which is logged before the failure.
        QTest::newRow("last segment") << "https://127.0.0.1:1/certs/root-ca.der"
                                      << "root-ca.der";
        // An empty fileName is the marker for the refused case and not an expected name:
        // downloadTarget() branches on it.
        QTest::newRow("ends in a slash") << "https://127.0.0.1:1/certs/"
                                         << "";
    }
    void downloadTarget() {
        QFETCH(QString, url);
        QFETCH(QString, fileName);
        QCOMPARE(Manager().AddCertToStore(url.toStdString(), StoreType::kMachineRoot),
                 Status::kDownloadError);
        const QStringList lines = LogMessagesSince(mark_);
        // value(0) gives an empty string for an empty log, so a missing line fails the comparison
        // instead of reading past the end.
        if (fileName.isEmpty()) {
            // The whole URL is no plain file name: the downloader refuses to write outside
            // the downloads folder.
            QVERIFY2(lines.value(0).startsWith("[ERROR] DownloadFile: failed: unsafe file name \"" +
                                               url + "\""),
                     qPrintable(lines.join('\n')));
        } else {
            const QString target = QDir(dir_->path()).filePath("Downloads/" + fileName);
            QCOMPARE(lines.value(0), "[TRACE] DownloadFile " + url + " " + target + ": start");
        }
        // In both rows the downloader has already logged the reason, and the manager must not add
        // a line of its own.
        for (const QString& line : lines) {
            QVERIFY2(!IsManagerLine(line), qPrintable(line));
        }
        QVERIFY(Backend::Get().added.empty());
    }

    // A root certificate comes only from an https address; anything else is refused before
    // any request, and nothing is added.
    void addresses_data() {
        // The @...@ marks are filled in by addresses(). Replacing @PORT@ first cannot damage
        // @TLSPORT@, because there the letters PORT follow an S and not an @.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("file") << "file://@DIR@/served/root.der" << false;
        QTest::newRow("data") << "data:application/x-x509-ca-cert;base64,Q0VSVCBSb290IDAx" << false;
        QTest::newRow("qrc") << "qrc:/certs/root.der" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1:@PORT@/root.der" << false;
        QTest::newRow("http") << "http://127.0.0.1:@PORT@/root.der" << false;
        QTest::newRow("no scheme") << "root.der" << false;
        QTest::newRow("https") << "https://127.0.0.1:@TLSPORT@/root.der" << true;
        // Schemes are case-insensitive, so an upper-case HTTPS has to be accepted like the
        // lower-case form.
        QTest::newRow("https, upper case") << "HTTPS://127.0.0.1:@TLSPORT@/root.der" << true;
    }
    void addresses() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        // The file is really there for the file, http and https rows, so a refusal cannot be
        // mistaken for a missing file.
        Serve("root.der", "CERT Root 01");
        url.replace("@DIR@", dir_->path())
            .replace("@PORT@", QString::number(server_.Port()))
            .replace("@TLSPORT@", QString::number(server_.TlsPort()));
        // The server is shared by all tests, so requests counted earlier have to be dropped before
        // the exact counts below mean anything.
        server_.ClearRequests();
        const Status status = Manager().AddCertToStore(url.toStdString(), StoreType::kMachineRoot);
        if (allowed) {
            QCOMPARE(status, Status::kSuccess);
            QCOMPARE(Backend::Get().added, std::vector<std::string>{"Root"});
            QCOMPARE(server_.RequestCount(), 1);
            return;
        }
        QCOMPARE(status, Status::kDownloadError);
        QVERIFY(Backend::Get().added.empty());
        // The file, data and qrc rows would not reach the server even if they were accepted. For
        // them the empty added list and the exact log comparison are the real proof; the count
        // matters for addresses that name the server.
        QCOMPARE(server_.RequestCount(), 0);
        // The refusal is the whole log, with no DownloadFile line, and it quotes the address after
        // the marks were replaced.
        QCOMPARE(LogMessagesSince(mark_),
                 QStringList{"[ERROR] AddCertToStore: failed: root certificates are downloaded "
                             "only from https addresses: " +
                             url});
    }

    // No missing.der is served, so the request itself fails. The last line has to be the
    // downloader's own ": failed", and the caller learns the rest from kDownloadError.
    void failedDownloadLogsNothingOfItsOwn() {
        QCOMPARE(
            Manager().AddCertToStore(Url("missing.der").toStdString(), StoreType::kMachineRoot),
            Status::kDownloadError);
        const QStringList lines = LogMessagesSince(mark_);
        QVERIFY(lines.last().endsWith(": failed"));
        for (const QString& line : lines) {
            QVERIFY2(!IsManagerLine(line), qPrintable(line));
        }
    }

    // Both rows download without trouble and fail at reading. The empty file is a case of its own
    // because there is no content to reject.
    void fileThatIsNoCertificate_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("<html>not found</html>");
        QTest::newRow("empty file") << QByteArray();
    }
    void fileThatIsNoCertificate() {
        QFETCH(QByteArray, content);
        Serve("page.html", content);
        // kUnknownError keeps a file that arrived but holds no certificate apart from
        // kDownloadError, where no file arrived.
        QCOMPARE(Manager().AddCertToStore(Url("page.html").toStdString(), StoreType::kMachineRoot),
                 Status::kUnknownError);
        const QString target = QDir(dir_->path()).filePath("Downloads/page.html");
        const QStringList lines = LogMessagesSince(mark_);
        const QString opening = "[TRACE] AddCertToStore: opening \"" + target + "\"";
        // Cutting at the opening line removes the download lines. The rest has to be exactly these
        // three, so no store is opened for a file that could not be read.
        QCOMPARE(
            lines.mid(lines.indexOf(opening)),
            QStringList({opening, opening + ": failed",
                         "[ERROR] AddCertToStore: failed: no certificate in \"" + target + "\""}));
        QVERIFY(Backend::Get().added.empty());
    }

    // A "certificate" larger than any root is refused while it comes, with its size named,
    // and nothing of it is read or parsed; one at the bound is still taken.
    void oversizedCertificateRefused_data() {
        QTest::addColumn<bool>("announced");  // Content-Length sent
        QTest::newRow("announced size") << true;
        QTest::newRow("no length") << false;
    }
    void oversizedCertificateRefused() {
        QFETCH(bool, announced);
        Sorvane::Test::HttpResponse big;
        big.body = QByteArray(2 * 1024 * 1024, '\x30');
        big.noLength = !announced;
        server_.SetResponse("/big.der", big);
        QCOMPARE(Manager().AddCertToStore(Url("big.der").toStdString(), StoreType::kMachineRoot),
                 Status::kDownloadError);
        const QStringList lines = LogMessagesSince(mark_);
        const QString refused =
            announced ? "[ERROR] operator(): failed: the file of 2097152 bytes is larger than "
                        "the limit of 1048576 bytes"
                      : "[ERROR] operator(): failed: the file is larger than the limit of "
                        "1048576 bytes";
        QVERIFY2(lines.contains(refused), qPrintable(lines.join('\n')));
        for (const QString& line : lines) {
            QVERIFY2(!IsManagerLine(line), qPrintable(line));  // nothing opened or parsed
        }
        QVERIFY(!QFileInfo::exists(QDir(dir_->path()).filePath("Downloads/big.der")));
        QVERIFY(Backend::Get().added.empty());

        // The check's look-up downloads the same file under the same bound.
        const int mark = LogLines().size();
        QVERIFY(!Manager().IsCertInStore(Url("big.der").toStdString(), StoreType::kMachineRoot));
        const QStringList looked = LogMessagesSince(mark);
        QVERIFY2(looked.contains(refused), qPrintable(looked.join('\n')));
        QVERIFY(!QFileInfo::exists(QDir(dir_->path()).filePath("Downloads/big.der")));
    }

    void certificateAtTheBoundIsRead() {
        Serve("edge.der", QByteArray(int(Manager::kMaxCertBytes_), '\x30'));
        QCOMPARE(Manager().AddCertToStore(Url("edge.der").toStdString(), StoreType::kMachineRoot),
                 Status::kUnknownError);  // read whole and found to be no certificate
        const QString target = QDir(dir_->path()).filePath("Downloads/edge.der");
        QVERIFY(LogMessagesSince(mark_).contains("[TRACE] AddCertToStore: opening \"" + target +
                                                 "\": failed"));
    }

    // With no cards the count line ends at "0", without the colon and the list of names seen when
    // cards exist, and the total is still logged.
    void emptyCardSet() {
        QVERIFY(Manager().EnumCertsOnSmartCards().empty());
        QCOMPARE(LogMessagesSince(mark_),
                 Lines({"[TRACE] EnumCertsOnSmartCards: enumerating smartcards",
                        "[TRACE] EnumCertsOnSmartCards: enumerating smartcards: 0",
                        "[TRACE] EnumCertsOnSmartCards: total enumerated 0 certs"}));
    }

    void cardsInSetOrderSkippingStoresThatDoNotOpen() {
        Backend& b = Backend::Get();
        // The names are given out of order on purpose of the check: the set yields "Broken",
        // "JaCarta 2", "Rutoken 1", so the serial number 0x03 comes before 0x01 and 0x02.
        b.cards = {"Rutoken 1", "JaCarta 2", "Broken"};
        // A status other than success skips this one card and the loop goes on, unlike an
        // exception, which ends it in the next test.
        b.cardStatus["Broken"] = Status::kSystemError;
        b.cardCerts["Rutoken 1"] = {TestCert::Make("r1", "0x01", true),
                                    TestCert::Make("r2", "0x02", false)};
        b.cardCerts["JaCarta 2"] = {TestCert::Make("j1", "0x03", true)};
        const auto certs = Manager().EnumCertsOnSmartCards();
        QCOMPARE(Serials(certs), QStringList({"0x03", "0x01", "0x02"}));
        QCOMPARE(
            LogMessagesSince(mark_),
            Lines({"[TRACE] EnumCertsOnSmartCards: enumerating smartcards",
                   "[TRACE] EnumCertsOnSmartCards: enumerating smartcards: 3: \"Broken\", "
                   "\"JaCarta 2\", \"Rutoken 1\"",
                   "[TRACE] EnumCertsOnSmartCards: opening certs store of \"Broken\"",
                   "[TRACE] EnumCertsOnSmartCards: opening certs store of \"Broken\": system error",
                   "[TRACE] EnumCertsOnSmartCards: opening certs store of \"JaCarta 2\"",
                   "[TRACE] EnumCertsOnSmartCards: opening certs store of \"JaCarta 2\": success",
                   "[TRACE] EnumCertsOnSmartCards: enumrating certs of \"JaCarta 2\"",
                   "[TRACE] EnumCertsOnSmartCards: opening certs store of \"Rutoken 1\"",
                   "[TRACE] EnumCertsOnSmartCards: opening certs store of \"Rutoken 1\": success",
                   "[TRACE] EnumCertsOnSmartCards: enumrating certs of \"Rutoken 1\"",
                   "[TRACE] EnumCertsOnSmartCards: total enumerated 3 certs"}));
    }

    void systemErrorEndsTheCardLoopKeepingWhatWasFound() {
        Backend& b = Backend::Get();
        b.cards = {"A", "B", "C"};
        b.cardCerts["A"] = {TestCert::Make("a", "0x0a", true)};
        b.cardCerts["C"] = {TestCert::Make("c", "0x0c", true)};
        // Card A is read before the exception and card C would come after it. The result therefore
        // holds 0x0a but not 0x0c, and the total line says 1.
        b.throwOnOpen = "B";
        QCOMPARE(Serials(Manager().EnumCertsOnSmartCards()), QStringList({"0x0a"}));
        const QStringList lines = LogMessagesSince(mark_);
        QCOMPARE(lines.mid(lines.size() - 2),
                 QStringList({"[ERROR] EnumCertsOnSmartCards: " +
                                  QString::fromStdString(
                                      std::make_error_code(std::errc::io_error).message()),
                              "[TRACE] EnumCertsOnSmartCards: total enumerated 1 certs"}));
    }

    // Takes the user store through three states on one backend: not served, opened with two
    // certificates, and throwing on opening. mark_ is moved between them so that each comparison
    // sees one call.
    void userStore() {
        Backend& b = Backend::Get();
        QVERIFY(Manager().EnumCertsOfSysUserStore().empty());  // not served
        QCOMPARE(LogMessagesSince(mark_),
                 Lines({"[TRACE] EnumCertsOfSysUserStore: opening certs store",
                        "[TRACE] EnumCertsOfSysUserStore: opening certs store: no realization",
                        "[TRACE] EnumCertsOfSysUserStore: total enumerated 0 certs"}));

        b.storeStatus[static_cast<int>(StoreType::kUserPersonal)] = Status::kSuccess;
        b.userCerts = {TestCert::Make("u1", "0x21", false), TestCert::Make("u2", "0x22", true)};
        mark_ = LogLines().size();
        // Both certificates come back in the order the backend holds them, with or without a
        // private key.
        QCOMPARE(Serials(Manager().EnumCertsOfSysUserStore()), QStringList({"0x21", "0x22"}));
        QCOMPARE(LogMessagesSince(mark_),
                 Lines({"[TRACE] EnumCertsOfSysUserStore: opening certs store",
                        "[TRACE] EnumCertsOfSysUserStore: opening certs store: success",
                        "[TRACE] EnumCertsOfSysUserStore: enumrating certs",
                        "[TRACE] EnumCertsOfSysUserStore: total enumerated 2 certs"}));

        // userCerts is still filled and the store status is still success, so the empty result
        // comes from the exception alone.
        b.throwOnOpen = "UserPersonal";
        mark_ = LogLines().size();
        QVERIFY(Manager().EnumCertsOfSysUserStore().empty());
        QCOMPARE(LogMessagesSince(mark_).last(),
                 QString("[TRACE] EnumCertsOfSysUserStore: total enumerated 0 certs"));
    }

    // Traces the merge of both sources. The card offers 0x10 and 0x9 with a key, the user store
    // 0x10 and 0x0a; the two entries without a key are dropped. Of the four left, the second 0x10
    // is a duplicate, which leaves three unique certificates.
    void withPrivateKeyOrderedByTextFirstWins() {
        Backend& b = Backend::Get();
        b.cards = {"card"};
        auto fromCard = TestCert::Make("card copy", "0x10", true);
        b.cardCerts["card"] = {TestCert::Make("no key", "0x01", false), fromCard,
                               TestCert::Make("nine", "0x9", true)};
        b.storeStatus[static_cast<int>(StoreType::kUserPersonal)] = Status::kSuccess;
        b.userCerts = {TestCert::Make("user copy", "0x10", true),
                       TestCert::Make("user", "0x0a", true),
                       TestCert::Make("user no key", "0x00", false)};
        const auto certs = Manager().EnumCertsWithPrivateKey();
        // Text order, not numeric: "0x0a" < "0x10" < "0x9".
        QCOMPARE(Serials(certs), QStringList({"0x0a", "0x10", "0x9"}));
        // Both copies of 0x10 have the same serial number, so object identity is compared. The
        // card's copy has to win over the user store's.
        QCOMPARE(certs[1].get(), static_cast<Cert*>(fromCard.get()));
        QCOMPARE(LogMessagesSince(mark_).last(),
                 QString("[TRACE] EnumCertsWithPrivateKey: total enumerated 3 unique certs"));
    }

private:
    // A failed QVERIFY in this helper marks the test as failed but returns from the helper alone;
    // the calling test runs on. The file is closed when the function ends, so its content is
    // complete before a request can ask for it.
    void Serve(const QString& name, const QByteArray& content) {
        QFile file(QDir(dir_->path()).filePath("served/" + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The real downloader, on files of the test's own folder served over https.
    QString Url(const QString& name) { return server_.TlsUrl("/" + name); }

    // Declared before server_, so it is destroyed after it: the server is gone before the folder
    // it serves files from is deleted.
    std::unique_ptr<QTemporaryDir> dir_;
    HttpServer server_;
    // Length of the log at the last mark. init() sets it, and tests that check a second call move
    // it forward themselves.
    int mark_ = 0;
};

// Runs the tests under a QCoreApplication, which gives the network code an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TstManager)
#include "tst_manager.moc"
