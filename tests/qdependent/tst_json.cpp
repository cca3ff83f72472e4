/*
 * Feeds JSON documents to Json::CreateCfg and compares the resulting Configuration, and often the
 * log, with what each document should give. A document is written to a numbered file in a
 * temporary directory, read back through CreateCfg, and flattened to named strings by the Describe
 * functions, so that a data row can state its expectations as key=value. The packages come from a
 * Package::Create defined here, whose supply a test can limit through packagesLeft. The getters
 * are also called directly, and main doubles as the child process that is meant to crash on a null
 * key.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <cstring>
#include <memory>

#include "core/configuration.h"
#include "core/global_holder.h"
#include "qdependent/json.h"
#include "tests/support/test_log.h"

using Sorvane::Core::Configuration;
using Sorvane::Core::InstallKitType;
using Sorvane::Core::Package;
using Sorvane::Core::Status;
using Sorvane::QDependent::Json;
using Sorvane::Test::LogLines;
using Sorvane::Test::LogMessagesSince;

namespace {

// Gives Package::Create a concrete type to return. The fixed answers are enough because the tests
// here look at the fields the reader filled and install nothing.
class PlainPackage : public Package {
public:
    Status IsInstalled() const override { return Status::kNotFound; }
    Status Install(const Sorvane::Core::ProgressCallback&) const override {
        return Status::kSuccess;
    }
    Status Configure() const override { return Status::kSuccess; }
};

// Stands in for the chosen browser and records addresses instead of opening them. Open is const,
// so the list it appends to has to be mutable.
class RecordingBrowser : public Sorvane::Core::WebBrowser {
public:
    std::vector<Type> Installed() const override { return {}; }
    Type Default() const override { return Type::kNone; }
    bool Init(Type) override { return true; }
    bool Init(const std::string&) override { return true; }
    std::vector<int> Version() override { return {}; }
    bool Open(const std::string& url) const override {
        opened << QString::fromStdString(url);
        return true;
    }
    mutable QStringList opened;
};

int packagesLeft = -1;  // packages Package::Create still makes; -1: no limit

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Order is kept, so comparing the joined string also checks the sequence. An empty list and a
// single package without a name both give an empty string, and a name holding a comma would look
// like two.
QString Names(const Configuration::Packages& packages) {
    QStringList names;
    for (const auto& p : packages) {
        names << Text(p->GuiName());
    }
    return names.join(',');
}

// The protected fields of a package, readable by the test.
class Fields : public PlainPackage {
public:
    static const Fields& Of(const Package& p) { return static_cast<const Fields&>(p); }
    // Written in the container's own order; the expected strings in the rows list the keys
    // alphabetically, so httpMethod comes before packages and trustedSites comes last.
    QString Additionally() const {
        QStringList items;
        for (const auto& [key, value] : additionally_) {
            items << Text(key) + "=" + Text(value);
        }
        return items.join(';');
    }
    // Fourteen parts in a fixed order, with empty fields kept, so a part can be found by its
    // position. Adding or moving a field shifts the expected strings in the "every package field"
    // row, in browsers and in fullConfiguration.
    QString Describe() const {
        return QStringList{Text(tag_),
                           mandatoryDelivery_ ? "mandatory" : "optional",
                           Text(displayName_),
                           Text(displayNameEn_),
                           Text(guiName_),
                           Text(version_),
                           Text(minimumRequiredVersion_),
                           Text(directUrl_),
                           Text(installerName_),
                           Text(installerFlags_),
                           Text(mountPoint_.u8string()),
                           Text(pkgName_.u8string()),
                           Text(existingCheckPath_.u8string()),
                           Additionally()}
            .join('|');
    }
};

// Everything the reader filled, by name, so that a table row can name what it expects.
QMap<QString, QString> Describe(const Configuration& cfg) {
    QMap<QString, QString> out;
    out["manual"] = Text(cfg.ManuallyConfigUrl());
    // A value outside the seven kits makes GetPackages return the whole list, including packages
    // that belong to no kit.
    const auto all = cfg.GetPackages(static_cast<InstallKitType>(-1));
    out["all"] = Names(all);
    // The position of a name here must equal the numeric value of its InstallKitType, because the
    // loop casts the index straight to the enum. A changed enum order would put the lists under
    // the wrong names.
    const char* kits[] = {"cryptoPro",     "cryptoProRutoken", "cryptoProJacarta", "rutokenFull",
                          "rutokenPlugin", "jacartaFull",      "jacartaWeb"};
    for (int kit = 0; kit < 7; ++kit) {
        out[kits[kit]] = Names(cfg.GetPackages(static_cast<InstallKitType>(kit)));
    }
    QStringList flags;
    for (const auto& p : all) {
        flags << Text(p->GuiName()) + (p->MandatoryDelivery() ? ":mandatory" : ":optional");
    }
    out["flags"] = flags.join(',');
    // The number in "pkg0" or "extra0" is the package's place among those that were read, not its
    // place in the JSON array, where skipped elements also count. "extraN" repeats the last part
    // of "pkgN" so that a row can check it alone.
    for (int i = 0; i < int(all.size()); ++i) {
        out[QString("pkg%1").arg(i)] = Fields::Of(*all[i]).Describe();
        out[QString("extra%1").arg(i)] = Fields::Of(*all[i]).Additionally();
    }
    return out;
}

}  // namespace

// The test program supplies this factory itself, so CreateCfg builds its packages from
// PlainPackage. With packagesLeft at 1 the first call makes a package and lowers the count to 0,
// and the calls after it return null; at -1 neither branch is taken and the supply does not end.
std::unique_ptr<Package> Package::Create() {
    if (packagesLeft == 0) {
        return nullptr;
    }
    if (packagesLeft > 0) {
        --packagesLeft;
    }
    return std::make_unique<PlainPackage>();
}

class TstJson : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        dir_ = Sorvane::Test::UseTempDataDir();
        QVERIFY(dir_);
    }
    // Qt Test calls this before each test function and again for each data row. The reset matters
    // because packageImplementationMissing leaves packagesLeft at 0, which would starve the tests
    // after it; the fresh mark lets a row compare just its own log lines.
    void init() {
        packagesLeft = -1;
        mark_ = LogLines().size();
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        // The content is not used in this row: failures() sees the "unable to open" text and
        // passes a path that was never written.
        QTest::newRow("missing file") << QByteArray() << "unable to open";
        QTest::newRow("empty file") << QByteArray("") << "bad json content in";
        // Valid JSON is not enough: the top level has to be an object, so an array holding one is
        // refused with the same message as broken text.
        QTest::newRow("top-level array") << QByteArray("[{}]") << "bad json content in";
        QTest::newRow("top-level string") << QByteArray("\"{}\"") << "bad json content in";
        QTest::newRow("not json") << QByteArray("browserCheckUrl=x") << "bad json content in";
        QTest::newRow("truncated") << QByteArray("{\"a\": [1, 2") << "bad json content in";
        // The length is passed explicitly because QByteArray would otherwise stop at the NUL and
        // the row would test a shorter document. The nine bytes include the NUL and the three
        // characters after it.
        QTest::newRow("NUL inside the document")
            << QByteArray("{\"a\":\0 1}", 9) << "bad json content in";
        QTest::newRow("only NUL bytes") << QByteArray("\0\0{}", 4) << "bad json content in";
    }
    void failures() {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        // The expected error also selects the input, so a new row with this error text would
        // ignore its content.
        const QString path =
            error == "unable to open" ? QDir(dir_->path()).filePath("absent.json") : Write(content);
        QVERIFY(!Json::CreateCfg(path.toStdString()));
        const QString step = "CreateCfg: \"" + path + "\"";
        // The whole log since init is compared: a failure gives the start line, one error naming
        // the cause and the path, and the closing line, in that order and with nothing between
        // them.
        QCOMPARE(LogMessagesSince(mark_),
                 QStringList({"[TRACE] " + step + ": start",
                              "[ERROR] CreateCfg: " + error + " \"" + path + "\"",
                              "[TRACE] " + step + ": unsuccessful"}));
    }

    // Each row: a document, and what its configuration must show (Describe's names).
    void reader_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        // What Describe shows when nothing was read: the full list, the seven kits and the manual
        // address, all empty. Rows about ignored input share it.
        const QStringList emptyLists{
            "all=",         "cryptoPro=",     "cryptoProRutoken=", "cryptoProJacarta=",
            "rutokenFull=", "rutokenPlugin=", "jacartaFull=",      "jacartaWeb=",
            "manual="};
        QTest::newRow("empty object") << QByteArray("{}") << emptyLists;
        // The 41 bytes are 32 of document, the NUL and 8 of garbage. What follows the NUL is
        // ignored, whereas a NUL before the closing brace makes the document fail in failures().
        QTest::newRow("NUL after the document")
            << QByteArray("{\"manuallyConfigurationUrl\":\"m\"}\0garbage{", 41)
            << QStringList{"manual=m", "all="};
        QTest::newRow("packages: empty array")
            << QByteArray("{\"installationPackages\":[]}") << emptyLists;
        // The object carries a tag that would route it to the cryptoPro kits, so the empty lists
        // show that it was not taken as a single package.
        QTest::newRow("packages: not an array")
            << QByteArray("{\"installationPackages\":{\"packageTag\":\"CryptoProCSP\"}}")
            << emptyLists;
        // A value of the wrong type counts as absent and does not fail the read. Describe has no
        // entry for browserCheckUrl, so for that key the row shows just that reading goes on.
        QTest::newRow("mistyped top-level keys")
            << QByteArray("{\"manuallyConfigurationUrl\":5,\"browserCheckUrl\":[]}") << emptyLists;
        QTest::newRow("elements that are no objects are skipped")
            << Packages("1, {\"guiName\":\"A\"}, \"x\", {\"guiName\":\"B\"}, null")
            << QStringList{"all=A,B"};

        // Names: guiName, else displayName, else displayNameEn.
        QTest::newRow("name: gui name")
            << Packages("{\"guiName\":\"G\",\"displayName\":\"D\"}") << QStringList{"all=G"};
        QTest::newRow("name: display name")
            << Packages("{\"displayName\":\"Д\",\"displayNameEn\":\"E\"}") << QStringList{"all=Д"};
        // An empty string is treated like a missing key, so the search goes on past both guiName
        // and displayName to the English name.
        QTest::newRow("name: English when display name is empty")
            << Packages("{\"guiName\":\"\",\"displayName\":\"\",\"displayNameEn\":\"E\"}")
            << QStringList{"all=E"};
        QTest::newRow("name: mistyped gui name counts as absent")
            << Packages("{\"guiName\":7,\"displayNameEn\":\"E\"}") << QStringList{"all=E"};
        QTest::newRow("name: none") << Packages("{}") << QStringList{"all="};

        // Mandatory only for the boolean true.
        QTest::newRow("mandatory")
            << Packages(
                   "{\"guiName\":\"a\",\"mandatoryDelivery\":true},"
                   "{\"guiName\":\"b\",\"mandatoryDelivery\":\"true\"},"
                   "{\"guiName\":\"c\",\"mandatoryDelivery\":1},"
                   "{\"guiName\":\"d\",\"mandatoryDelivery\":false},"
                   "{\"guiName\":\"e\"}")
            << QStringList{"flags=a:mandatory,b:optional,c:optional,d:optional,e:optional"};

        // The expected string ends with a separator because the last part, the additional values,
        // is empty when the element has neither a download type nor an "additionally" object.
        QTest::newRow("every package field")
            << Packages(
                   "{\"packageTag\":\"RutokenPlugin\",\"displayName\":\"Д\",\"displayNameEn\":"
                   "\"E\",\"guiName\":\"G\",\"version\":\"1.2\",\"minimumRequiredVersion\":\"1."
                   "0\",\"directUrl\":\"http://127.0.0.1/p.pkg\",\"installerName\":\"p.pkg\","
                   "\"installerFlags\":\"-f\",\"mountPoint\":\"/Volumes/Том\",\"pkgName\":\"P."
                   "app\",\"existingCheckPath\":\"/opt/p\",\"mandatoryDelivery\":true}")
            << QStringList{
                   "pkg0=RutokenPlugin|mandatory|Д|E|G|1.2|1.0|http://127.0.0.1/"
                   "p.pkg|p.pkg|-f|/Volumes/Том|P.app|/opt/p|"};

        // "http request" exactly.
        QTest::newRow("http request")
            << Packages(
                   "{\"downloadType\":\"http request\",\"httpRequest\":{\"method\":"
                   "\"POST\",\"url\":\"http://127.0.0.1/d\"}}")
            << QStringList{"extra0=httpMethod=POST;httpUrl=http://127.0.0.1/d"};
        // The download type alone brings in both keys; without a usable httpRequest object they
        // are present with empty values. That differs from the rows below, where the type does not
        // match and no key appears.
        QTest::newRow("http request without the object")
            << Packages("{\"downloadType\":\"http request\"}")
            << QStringList{"extra0=httpMethod=;httpUrl="};
        QTest::newRow("http request with a mistyped object")
            << Packages("{\"downloadType\":\"http request\",\"httpRequest\":\"x\"}")
            << QStringList{"extra0=httpMethod=;httpUrl="};
        QTest::newRow("download type in other letter case")
            << Packages("{\"downloadType\":\"HTTP Request\",\"httpRequest\":{\"method\":\"GET\"}}")
            << QStringList{"extra0="};
        QTest::newRow("download type with a trailing blank")
            << Packages("{\"downloadType\":\"http request \",\"httpRequest\":{}}")
            << QStringList{"extra0="};

        // The multi-string rule.
        QTest::newRow("multi: a b")
            << Sites("[\"a\",\"b\"]") << QStringList{"extra0=trustedSites=a b"};
        // No separator is written before the first text that is not empty, so a leading empty
        // string leaves no blank in front.
        QTest::newRow("multi: empty first")
            << Sites("[\"\",\"a\"]") << QStringList{"extra0=trustedSites=a"};
        // An empty string in the middle still brings its separator: the value grows from "a" to "a
        // " and then to "a  b", with two blanks.
        QTest::newRow("multi: empty between")
            << Sites("[\"a\",\"\",\"b\"]") << QStringList{"extra0=trustedSites=a  b"};
        QTest::newRow("multi: number skipped")
            << Sites("[\"a\",3,\"b\"]") << QStringList{"extra0=trustedSites=a b"};
        // The value must be an array; a bare string is not taken as a list of one. Here and in the
        // next two rows the joined text is empty and the key is left out altogether, which shows
        // as "extra0=" and not as "extra0=trustedSites=".
        QTest::newRow("multi: plain string") << Sites("\"a b\"") << QStringList{"extra0="};
        QTest::newRow("multi: empty array") << Sites("[]") << QStringList{"extra0="};
        QTest::newRow("multi: only an empty string") << Sites("[\"\"]") << QStringList{"extra0="};
        // An unknown key such as "other" is dropped without failing the read. The two http keys
        // are empty because the element has the download type but no httpRequest.
        QTest::newRow("additionally: every key")
            << Packages(
                   "{\"downloadType\":\"http request\",\"additionally\":{\"productName\":"
                   "\"P\",\"trustedSites\":[\"s1\",\"s2\"],\"trustedDomains\":[\"d\"],"
                   "\"packages\":[\"ru.a\",\"ru.b\"],\"other\":\"x\"}}")
            << QStringList{
                   "extra0=httpMethod=;httpUrl=;packages=ru.a ru.b;productName=P;"
                   "trustedDomains=d;trustedSites=s1 s2"};
        // Two packages in one row: an empty product name adds no entry, and an array in place of
        // the object is read as if it held nothing.
        QTest::newRow("additionally: empty product name, not an object")
            << Packages("{\"additionally\":{\"productName\":\"\"}},{\"additionally\":[1]}")
            << QStringList{"extra0=", "extra1="};

        // Routing of every tag.
        QTest::newRow("routing")
            << Packages(Tagged("csp", "CryptoProCSP") + "," +
                        Tagged("cades", "CryptoProCadesPlugin") + "," +
                        Tagged("rtDrv", "RutokenDrivers") + "," + Tagged("rtPlg", "RutokenPlugin") +
                        "," + Tagged("jcCl", "JacartaClient") + "," +
                        Tagged("jcWeb", "JC-WebClient") + "," + Tagged("tool", "VelmoraToolBox") +
                        "," + Tagged("lower", "cryptoprocsp") + "," + Tagged("none", ""))
            << QStringList{"all=csp,cades,rtDrv,rtPlg,jcCl,jcWeb,tool,lower,none",
                           "cryptoPro=csp,cades",
                           "cryptoProRutoken=csp,cades,rtDrv",
                           "cryptoProJacarta=csp,cades,jcCl",
                           "rutokenFull=rtDrv,rtPlg",
                           "rutokenPlugin=rtPlg",
                           "jacartaFull=jcCl,jcWeb",
                           "jacartaWeb=jcWeb"};
        // The same two tags as in the row above but reversed. The kit list follows the document,
        // so jcWeb now comes before jcCl.
        QTest::newRow("routing keeps the array order")
            << Packages(Tagged("jcWeb", "JC-WebClient") + "," + Tagged("jcCl", "JacartaClient"))
            << QStringList{"jacartaFull=jcWeb,jcCl", "all=jcWeb,jcCl"};
    }
    void reader() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        const QString path = Write(content);
        const auto cfg = Json::CreateCfg(path.toStdString());
        QVERIFY(cfg);
        const QMap<QString, QString> got = Describe(*cfg);
        for (const QString& item : expected) {
            // The item is split at its first equals sign alone, since values contain more of them:
            // "extra0=httpMethod=;httpUrl=" gives the key "extra0" and the value
            // "httpMethod=;httpUrl=".
            const QString key = item.section('=', 0, 0);
            // Looking up an unknown key in a const QMap yields an empty string, so without this
            // check a row expecting an empty value would pass on a misspelt key or a package that
            // was never read.
            QVERIFY2(got.contains(key), qPrintable(key));
            QCOMPARE(got[key], item.section('=', 1));
        }
        const QString step = "CreateCfg: \"" + path + "\"";
        // Skipped elements and mistyped values leave no trace in the log: a successful read writes
        // these two lines and nothing else.
        QCOMPARE(LogMessagesSince(mark_),
                 QStringList({"[TRACE] " + step + ": start", "[TRACE] " + step + ": successful"}));
    }

    // The check page and the certificate addresses have no getter: the steps that use them
    // show what was read.
    void pagesAndRootCertificates() {
        const auto cfg = Read(
            "{\"browserCheckUrl\":\"http://127.0.0.1:1/check\",\"machineRootCertsToAdd\":"
            "[\"https://127.0.0.1:1/a.der\", 5, {}, null, \"https://127.0.0.1:1/b.der\"]}");
        QVERIFY(cfg);
        // The local pointer keeps the recorder alive after the global one is reset, so its list
        // can still be read below.
        auto browser = std::make_shared<RecordingBrowser>();
        Sorvane::Core::GlobalHolder::ChosenWebBrowser() = browser;
        QVERIFY(cfg->InstallWebBrowserExtensions());
        // The holder is global to the process; clearing it keeps the recorder from being used by
        // later tests.
        Sorvane::Core::GlobalHolder::ChosenWebBrowser().reset();
        QCOMPARE(browser->opened, QStringList("http://127.0.0.1:1/check"));

        // Moves the mark past the lines of the read and the browser step, leaving the download
        // attempts to be counted.
        mark_ = LogLines().size();
        QVERIFY(!cfg->InstallRootCerts());  // nothing listens on port 1
        const QStringList attempts = LogMessagesSince(mark_).filter(
            QRegularExpression("^\\[TRACE\\] DownloadFile .*: start$"));
        // Of the five array elements the number, the object and the null are skipped. Two attempts
        // also show that the failure of the first address does not keep the second from being
        // tried.
        QCOMPARE(attempts.size(), 2);
        QVERIFY(attempts[0].startsWith("[TRACE] DownloadFile https://127.0.0.1:1/a.der "));
        QVERIFY(attempts[1].startsWith("[TRACE] DownloadFile https://127.0.0.1:1/b.der "));
    }

    void browsers() {
        // Mixes usable entries with an odd letter case, unknown names, a missing name, a bare
        // number and a repeated browser. None of them may fail the read, and a package is expected
        // just where an entry has an "installPackage" key.
        const auto cfg = Read(
            "{\"webBrowsers\":["
            "{\"name\":\"Google Chrome\",\"minimumRequiredVersion\":\"120.0\","
            "\"directDownloadUrl\":\"http://127.0.0.1/c.dmg\",\"mandatoryDelivery\":true},"
            "{\"name\":\"google chrome\"},"
            "{\"name\":\"None\"},"
            "{\"name\":\"Chromium\"},"
            "{\"minimumRequiredVersion\":\"1\"},"
            "7,"
            "{\"name\":\"Атом\",\"mandatoryDelivery\":\"true\"},"
            "{\"name\":\"Safari\",\"installPackage\":null},"
            "{\"name\":\"Firefox\",\"installPackage\":{\"guiName\":\"FF\",\"packageTag\":\"x\","
            "\"mandatoryDelivery\":true}},"
            "{\"name\":\"Opera\"},"
            "{\"name\":\"Google Chrome\",\"minimumRequiredVersion\":\"1\"}"
            "]}");
        QVERIFY(cfg);
        using Type = Sorvane::Core::WebBrowser::Type;
        // Neither Chrome entry has an "installPackage" key, so the download address and the
        // mandatory flag on the entry itself do not make a package.
        QVERIFY(!cfg->GetWebBrowserPkg(Type::kGoogleChrome));
        QVERIFY(!cfg->GetWebBrowserPkg(Type::kOpera));  // no key: no package
        QVERIFY(!cfg->GetWebBrowserPkg(Type::kNone));
        const auto safari = cfg->GetWebBrowserPkg(Type::kSafari);
        QVERIFY(safari);  // null value: read from an empty object
        // An empty tag, "optional", and twelve empty parts after it: a package object was created
        // although the JSON value held nothing.
        QCOMPARE(Fields::Of(*safari).Describe(), QString("|optional||||||||||||"));
        const auto firefox = cfg->GetWebBrowserPkg(Type::kFirefox);
        QVERIFY(firefox);
        // Name and flag come from the nested object; the Firefox entry itself carries no
        // mandatoryDelivery.
        QCOMPARE(Text(firefox->GuiName()), QString("FF"));
        QVERIFY(firefox->MandatoryDelivery());
        // Browser packages join no kit list.
        QVERIFY(cfg->GetPackages(static_cast<InstallKitType>(-1)).empty());
    }

    void packageImplementationMissing() {
        // One package for three array elements and one browser: "A" uses it up, and the next
        // request to Package::Create returns null.
        packagesLeft = 1;
        const auto cfg = Read(
            "{\"installationPackages\":[{\"guiName\":\"A\",\"packageTag\":\"CryptoProCSP\"},"
            "{\"guiName\":\"B\"},{\"guiName\":\"C\"}],"
            "\"webBrowsers\":[{\"name\":\"Safari\",\"installPackage\":{}}]}");
        QVERIFY(cfg);
        QCOMPARE(Names(cfg->GetPackages(InstallKitType::kCryptoPro)), QString("A"));
        QCOMPARE(Names(cfg->GetPackages(static_cast<InstallKitType>(-1))), QString("A"));
        // The browser entry is kept without its package.
        QVERIFY(!cfg->GetWebBrowserPkg(Sorvane::Core::WebBrowser::Type::kSafari));
        const QStringList errors = LogMessagesSince(mark_).filter("[ERROR]");
        // Two errors, not three: one for "B" and one for the Safari package. Reading the array
        // ends at the first package that cannot be made, so "C" is not tried, yet the browsers are
        // still read and the configuration is returned.
        QCOMPARE(errors, QStringList({"[ERROR] CreatePkg: failed: no realization of Package",
                                      "[ERROR] CreatePkg: failed: no realization of Package"}));
    }

    // Each row puts one kind of value under "k" and states what all five getters return for it. A
    // getter that meets the wrong type gives its empty value: an empty string or list, false, or
    // an object of size 0.
    void getters_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QString>("string");
        QTest::addColumn<QStringList>("strings");
        QTest::addColumn<bool>("boolean");
        QTest::addColumn<QString>("multi");
        QTest::addColumn<int>("objectSize");
        QTest::newRow("absent") << QByteArray("{}") << "" << QStringList() << false << "" << 0;
        QTest::newRow("null") << QByteArray("{\"k\":null}") << "" << QStringList() << false << ""
                              << 0;
        QTest::newRow("string") << QByteArray("{\"k\":\"Рутокен\"}") << "Рутокен" << QStringList()
                                << false << "" << 0;
        QTest::newRow("true") << QByteArray("{\"k\":true}") << "" << QStringList() << true << ""
                              << 0;
        // The null and the nested array are left out, while the empty string stays in the list.
        // The joined form therefore has two blanks between "a" and "b", as in the trustedSites
        // rows.
        QTest::newRow("array") << QByteArray("{\"k\":[\"a\",null,\"\",\"b\",[\"c\"]]}") << ""
                               << QStringList{"a", "", "b"} << false << "a  b" << 0;
        QTest::newRow("object") << QByteArray("{\"k\":{\"x\":1,\"y\":2}}") << "" << QStringList()
                                << false << "" << 2;
    }
    void getters() {
        QFETCH(QByteArray, object);
        QFETCH(QString, string);
        QFETCH(QStringList, strings);
        QFETCH(bool, boolean);
        QFETCH(QString, multi);
        QFETCH(int, objectSize);
        const QJsonObject o = QJsonDocument::fromJson(object).object();
        QCOMPARE(Text(Json::GetString(o, "k")), string);
        QStringList got;
        for (const auto& s : Json::GetStrings(o, "k")) {
            got << Text(s);
        }
        QCOMPARE(got, strings);
        QCOMPARE(Json::GetBool(o, "k"), boolean);
        QCOMPARE(Text(Json::GetMultiString(o, "k")), multi);
        QCOMPARE(Json::GetQJsonObj(o, "k").size(), objectSize);
    }

    // A null key stops the process with an assertion that names the unit and the function.
    void nullKeyAsserts_data() {
        // The names must match the branches in main. An unknown one would let the child end
        // normally, and the row would fail.
        QTest::addColumn<QString>("function");
        for (const char* f :
             {"GetString", "GetStrings", "GetBool", "GetQJsonObj", "GetMultiString"}) {
            QTest::newRow(f) << f;
        }
    }
    void nullKeyAsserts() {
        QFETCH(QString, function);
        QProcess child;
        // The assertion ends the process, so the call is made in a second run of this same
        // program, which main recognises by its first argument.
        child.start(QCoreApplication::applicationFilePath(), {"--null-key", function});
        QVERIFY(child.waitForFinished(30000));
        // A child that returns from the getter ends with a normal exit, so this comparison fails
        // if the assertion is gone.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QString err = QString::fromUtf8(child.readAllStandardError());
        // A crash alone could have another cause; the message must also name the function, the
        // asserted key and the source file.
        QVERIFY2(err.contains("json: Json::" + function) && err.contains("\"key\"") &&
                     err.contains("json.cpp"),
                 qPrintable(err));
    }

    // The committed sample configuration: all seven kits, browsers and certificates.
    void fullConfiguration() {
        QFile fixture(SORVANE_FIXTURES "/config.json");
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        // The sample holds placeholders for the ports, replaced here before the text is written
        // out. The order of the two replacements is free, because "@TLSPORT@" does not contain
        // "@PORT@" with its leading sign.
        const auto cfg = Json::CreateCfg(
            Write(fixture.readAll().replace("@PORT@", "8080").replace("@TLSPORT@", "8443"))
                .toStdString());
        QVERIFY(cfg);
        const QMap<QString, QString> got = Describe(*cfg);
        const QString csp = "КриптоПро CSP 5.0";
        const QString cades = "КриптоПро ЭЦП Browser plug-in";
        QCOMPARE(got["cryptoPro"], csp + "," + cades);
        QCOMPARE(got["cryptoProRutoken"], csp + "," + cades + ",Драйверы Рутокен");
        QCOMPARE(got["cryptoProJacarta"], csp + "," + cades + ",Единый Клиент JaCarta");
        QCOMPARE(got["rutokenFull"], QString("Драйверы Рутокен,Рутокен Плагин"));
        QCOMPARE(got["rutokenPlugin"], QString("Рутокен Плагин"));
        QCOMPARE(got["jacartaFull"], QString("Единый Клиент JaCarta,JC-WebClient"));
        QCOMPARE(got["jacartaWeb"], QString("JC-WebClient"));
        // Counts names by their commas, so a name with a comma in the sample would break it. Six
        // of the seven appear in the kits above; the last belongs to none.
        QCOMPARE(got["all"].split(',').size(), 7);
        QCOMPARE(got["pkg0"],
                 QString("CryptoProCSP|mandatory|КриптоПро CSP|CryptoPro CSP|КриптоПро CSP "
                         "5.0|5.0.12000|5.0.11455|http://127.0.0.1:8080/packages/"
                         "cprocsp.dmg|cprocsp.dmg||/Volumes/cprocsp|ru.cryptopro.csp-5.0.12000."
                         "pkg|/opt/cprocsp/sbin/cpconfig|httpMethod=POST;httpUrl=http://"
                         "127.0.0.1:8080/distribution/csp;packages=ru.cryptopro.csp "
                         "ru.cryptopro.ssl;productName=CryptoPro CSP;trustedDomains=sorvane.test;"
                         "trustedSites=https://sign.sorvane.test https://*.sorvane.test"));
        // The first two parts are the tag and the delivery flag; the rest of this package is left
        // unchecked.
        QCOMPARE(got["pkg6"].section('|', 0, 1), QString("VelmoraToolBox|optional"));
        QCOMPARE(Text(cfg->ManuallyConfigUrl()), QString("http://127.0.0.1:8080/manual"));
        using Type = Sorvane::Core::WebBrowser::Type;
        QVERIFY(!cfg->GetWebBrowserPkg(Type::kGoogleChrome));
        QVERIFY(cfg->GetWebBrowserPkg(Type::kSafari));
        QCOMPARE(Text(cfg->GetWebBrowserPkg(Type::kSafari)->GuiName()), QString("Safari"));
    }

private:
    // Each call writes a new file, so one row never reads the document of another. The path is
    // returned even if the file cannot be opened, and the problem then shows up in the caller as a
    // failed CreateCfg.
    QString Write(const QByteArray& content) {
        const QString path = QDir(dir_->path()).filePath(QString("config%1.json").arg(files_++));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(content);
        }
        return path;
    }
    // Gives null when the document is refused, so callers check the pointer before using it.
    std::unique_ptr<Configuration> Read(const QByteArray& content) {
        return Json::CreateCfg(Write(content).toStdString());
    }
    // Takes raw JSON for the inside of the array, commas included, which lets rows place numbers,
    // strings or null among the objects.
    static QByteArray Packages(const QByteArray& elements) {
        return "{\"installationPackages\":[" + elements + "]}";
    }
    // The value is raw JSON as well, so a row can pass an array, a plain string or a wrong type;
    // the result appears under "extra0".
    static QByteArray Sites(const QByteArray& value) {
        return Packages("{\"additionally\":{\"trustedSites\":" + value + "}}");
    }
    // The name is what the expected kit lists show, which keeps the tag under test separate from
    // the label. Neither argument is escaped, so both must be free of quotes and backslashes.
    static QByteArray Tagged(const char* name, const char* tag) {
        return QByteArray("{\"guiName\":\"") + name + "\",\"packageTag\":\"" + tag + "\"}";
    }

    std::unique_ptr<QTemporaryDir> dir_;
    int mark_ = 0;
    // Not reset in init(), so file names stay unique over the whole run.
    int files_ = 0;
};

// Replaces the usual Qt Test main macro because the program has a second role: with "--null-key"
// and a function name it makes one getter call and runs no tests.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--null-key") == 0) {
        const QJsonObject o;
        const char* key = nullptr;
        const std::string f = argv[2];
        if (f == "GetString") {
            Json::GetString(o, key);
        } else if (f == "GetStrings") {
            Json::GetStrings(o, key);
        } else if (f == "GetBool") {
            Json::GetBool(o, key);
        } else if (f == "GetQJsonObj") {
            Json::GetQJsonObj(o, key);
        } else if (f == "GetMultiString") {
            Json::GetMultiString(o, key);
        }
        // Reached when the getter returned or the name matched no branch; nullKeyAsserts treats
        // this normal exit as a failure.
        return 0;
    }
    QCoreApplication app(argc, argv);
    TstJson test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_json.moc"
