#include <QtTest>

#include <QDir>
#include <QFile>
#include <memory>
#include <tuple>
#include <vector>

#include "core/configuration.h"
#include "core/global_holder.h"
#include "tests/crypto/test_backend.h"
#include "tests/support/http_server.h"
#include "tests/support/test_log.h"

using namespace Sorvane::Core;
using Sorvane::Test::LogLines;
using Sorvane::Test::LogMessagesSince;

namespace {

// A package whose operations give what the test sets, counting the calls.
class ScriptedPackage : public Package {
public:
    explicit ScriptedPackage(const std::string& guiName) { SetGuiName(guiName); }

    Status IsInstalled() const override {
        ++isInstalledCalls;
        return isInstalled;
    }
    Status Install(const ProgressCallback& progress) const override {
        ++installCalls;
        for (int percent : progress_) {
            if (progress) {
                progress(percent);
            }
        }
        return install;
    }
    Status Configure() const override {
        ++configureCalls;
        return configure;
    }
    Status IsConfigured() const override { return isConfigured; }

    Status isInstalled = Status::kNotFound;
    Status install = Status::kSuccess;
    Status configure = Status::kSuccess;
    Status isConfigured = Status::kNotFound;
    std::vector<int> progress_;
    mutable int isInstalledCalls = 0;
    mutable int installCalls = 0;
    mutable int configureCalls = 0;
};

class ScriptedBrowser : public WebBrowser {
public:
    ScriptedBrowser(Type type, std::vector<int> version) : version_(std::move(version)) {
        type_ = type;
        name_ = ToWebBrowserName(type);
    }
    std::vector<Type> Installed() const override { return {type_}; }
    Type Default() const override { return type_; }
    bool Init(Type) override { return true; }
    bool Init(const std::string&) override { return true; }
    std::vector<int> Version() override { return version_; }
    bool Open(const std::string& url) const override {
        opened.push_back(url);
        return openResult;
    }

    std::vector<int> version_;
    bool openResult = true;
    mutable std::vector<std::string> opened;
};

using Report = std::tuple<std::string, Status, int>;

struct Recorder {
    std::vector<Report> reports;
    StatusCallback Callback() {
        return [this](const std::string& name, Status status, int percent) {
            reports.emplace_back(name, status, percent);
        };
    }
};

std::vector<Report> Reports(std::initializer_list<std::pair<Status, int>> items) {
    std::vector<Report> out;
    for (const auto& [status, percent] : items) {
        out.emplace_back("Пакет", status, percent);
    }
    return out;
}

QStringList Lines(const QString& step, std::initializer_list<const char*> words) {
    QStringList out;
    for (const char* word : words) {
        out << "[TRACE] " + step + ": " + word;
    }
    return out;
}

}  // namespace

Q_DECLARE_METATYPE(Status)
Q_DECLARE_METATYPE(std::vector<Report>)

class TstConfiguration : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        dir_ = Sorvane::Test::UseTempDataDir();
        QVERIFY(dir_);
    }
    void init() {
        Sorvane::Test::Backend::Get().Reset();
        GlobalHolder::ChosenWebBrowser().reset();
        GlobalHolder::ChosenCertType() = 0;
        GlobalHolder::ChosenWebBrowserForInstalling() = WebBrowser::Type::kNone;
        mark_ = LogLines().size();
    }

    void checkPackage_data() {
        QTest::addColumn<Status>("isInstalled");
        QTest::addColumn<Status>("isConfigured");
        QTest::addColumn<bool>("withCallback");
        QTest::addColumn<Status>("reported");
        const Status ok = Status::kSuccess;
        const Status no = Status::kNotFound;
        QTest::newRow("installed, configured") << ok << ok << true << Status::kFound;
        // In place, but its configuration step is not known to be done: it is offered.
        QTest::newRow("installed, not configured") << ok << no << true << Status::kConfigureFailed;
        QTest::newRow("absent") << no << ok << true << no;
        QTest::newRow("odd status counts as absent") << Status::kInstallFailed << ok << true << no;
        QTest::newRow("installed, no callback") << ok << ok << false << Status::kFound;
        QTest::newRow("absent, no callback") << no << ok << false << no;
    }
    void checkPackage() {
        QFETCH(Status, isInstalled);
        QFETCH(Status, isConfigured);
        QFETCH(bool, withCallback);
        QFETCH(Status, reported);
        const bool done = reported == Status::kFound;
        auto package = std::make_shared<ScriptedPackage>("Пакет");
        package->isInstalled = isInstalled;
        package->isConfigured = isConfigured;
        Recorder recorder;
        Configuration cfg;
        QCOMPARE(cfg.CheckPackage(package, withCallback ? recorder.Callback() : nullptr), done);
        if (withCallback) {
            QCOMPARE(recorder.reports, Reports({{reported, 0}}));
        }
        QCOMPARE(LogMessagesSince(mark_),
                 Lines("CheckingPackage", {"start", done ? "successful" : "unsuccessful"}));
        QCOMPARE(package->installCalls + package->configureCalls, 0);
    }

    // Every branch of the installation-and-configuration step: what it reports, in order,
    // what it returns and whether it configures.
    void configure_data() {
        QTest::addColumn<Status>("isInstalled");
        QTest::addColumn<Status>("isConfigured");
        QTest::addColumn<Status>("install");
        QTest::addColumn<Status>("configure");
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("configureCalls");
        QTest::addColumn<std::vector<Report>>("reports");
        const Status ok = Status::kSuccess;
        const Status cfgFailed = Status::kConfigureFailed;
        const Status dlFailed = Status::kDownloadFailed;
        const Status no = Status::kNotFound;
        const auto downloading = std::make_pair(Status::kDownloading, 40);
        const auto downloaded = std::make_pair(Status::kDownloading, 100);
        for (bool mandatory : {false, true}) {
            const QByteArray m = mandatory ? " mandatory" : " optional";
            QTest::newRow("installed, configures" + m)
                << ok << no << ok << ok << mandatory << true << 1 << Reports({{Status::kFound, 0}});
            // A step known to be done is not run again.
            QTest::newRow("installed, configuration known done" + m)
                << ok << ok << ok << cfgFailed << mandatory << true << 0
                << Reports({{Status::kFound, 0}});
            QTest::newRow("installed, configuration fails" + m)
                << ok << no << ok << cfgFailed << mandatory << false << 1
                << Reports({{cfgFailed, 0}});
            QTest::newRow("absent, installs and configures" + m)
                << Status::kNotFound << no << ok << ok << mandatory << true << 1
                << Reports({downloading, downloaded, {ok, 0}});
            QTest::newRow("absent, install says found" + m)
                << Status::kNotFound << no << Status::kFound << ok << mandatory << true << 1
                << Reports({downloading, downloaded, {Status::kFound, 0}});
            QTest::newRow("absent, download fails" + m)
                << Status::kNotFound << no << dlFailed << ok << mandatory << !mandatory << 0
                << Reports({downloading, downloaded, {dlFailed, 0}});
            QTest::newRow("absent, installation fails" + m)
                << Status::kNotFound << no << Status::kInstallFailed << ok << mandatory
                << !mandatory << 0
                << Reports({downloading, downloaded, {Status::kInstallFailed, 0}});
            QTest::newRow("absent, installs, configuration fails" + m)
                << Status::kNotFound << no << ok << cfgFailed << mandatory << !mandatory << 1
                << Reports({downloading, downloaded, {ok, 0}, {cfgFailed, 0}});
        }
    }
    void configure() {
        QFETCH(Status, isInstalled);
        QFETCH(Status, isConfigured);
        QFETCH(Status, install);
        QFETCH(Status, configure);
        QFETCH(bool, mandatory);
        QFETCH(bool, result);
        QFETCH(int, configureCalls);
        QFETCH(std::vector<Report>, reports);
        auto package = std::make_shared<ScriptedPackage>("Пакет");
        package->isInstalled = isInstalled;
        package->isConfigured = isConfigured;
        package->install = install;
        package->configure = configure;
        package->progress_ = {40, 100};
        package->SetMandatoryDelivery(mandatory);
        Recorder recorder;
        Configuration cfg;
        QCOMPARE(cfg.Configure(package, recorder.Callback()), result);
        QCOMPARE(recorder.reports, reports);
        QCOMPARE(package->configureCalls, configureCalls);
        QCOMPARE(package->installCalls, isInstalled == Status::kSuccess ? 0 : 1);
        QCOMPARE(LogMessagesSince(mark_), Lines("InstallingAndConfiguringPackages",
                                                {"start", result ? "successful" : "unsuccessful"}));
    }

    void configureWithoutCallback() {
        auto package = std::make_shared<ScriptedPackage>("Пакет");
        package->progress_ = {10, 100};
        Configuration cfg;
        QVERIFY(cfg.Configure(package, nullptr));
        QCOMPARE(package->configureCalls, 1);
    }

    void getPackages_data() {
        QTest::addColumn<int>("kit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0 << "cryptoPro";
        QTest::newRow("1") << 1 << "cryptoProRutoken";
        QTest::newRow("2") << 2 << "cryptoProJacarta";
        QTest::newRow("3") << 3 << "rutokenFull";
        QTest::newRow("4") << 4 << "rutokenPlugin";
        QTest::newRow("5") << 5 << "jacartaFull";
        QTest::newRow("6") << 6 << "jacartaWeb";
        QTest::newRow("7") << 7 << "";
        QTest::newRow("8") << 8 << "";
        QTest::newRow("9") << 9 << "";
        QTest::newRow("10") << 10 << "all";
        QTest::newRow("-1") << -1 << "all";
    }
    void getPackages() {
        QFETCH(int, kit);
        QFETCH(QString, expected);
        // One package per list, named after the list, so a wrong mapping shows.
        Configuration cfg;
        auto one = [](const char* name) {
            return Configuration::Packages{std::make_shared<ScriptedPackage>(name)};
        };
        cfg.SetAllPackages(one("all"));
        cfg.SetCryptoProPackages(one("cryptoPro"));
        cfg.SetCryptoProRutokenPackages(one("cryptoProRutoken"));
        cfg.SetCryptoProJacartaPackages(one("cryptoProJacarta"));
        cfg.SetRutokenFullPackages(one("rutokenFull"));
        cfg.SetRutokenPluginPackages(one("rutokenPlugin"));
        cfg.SetJacartaFullPackages(one("jacartaFull"));
        cfg.SetJacartaWebPackages(one("jacartaWeb"));
        cfg.SetJacartaDriverPackages(one("jacartaDriver"));
        cfg.SetRutokenDriverPackages(one("rutokenDriver"));
        const auto list = cfg.GetPackages(static_cast<InstallKitType>(kit));
        QStringList names;
        for (const auto& p : list) {
            names << QString::fromStdString(p->GuiName());
        }
        QCOMPARE(names, expected.isEmpty() ? QStringList() : QStringList(expected));
    }

    void getWebBrowserPkg() {
        Configuration cfg;
        auto first = std::make_shared<ScriptedPackage>("first");
        Configuration::WebBrowserCfg entry;
        entry.type = WebBrowser::Type::kFirefox;
        entry.installPackage = first;
        Configuration::WebBrowserCfg second = entry;
        second.installPackage = std::make_shared<ScriptedPackage>("second");
        cfg.SetWebBrowsersCfgs({entry, second});
        QCOMPARE(cfg.GetWebBrowserPkg(WebBrowser::Type::kFirefox).get(),
                 static_cast<Package*>(first.get()));
        QVERIFY(!cfg.GetWebBrowserPkg(WebBrowser::Type::kSafari));
    }

    void installRootCertsEmptyList() {
        Configuration cfg;
        QVERIFY(cfg.InstallRootCerts());
        QCOMPARE(LogMessagesSince(mark_), Lines("InstallRootCerts", {"start", "successful"}));
    }

    // Three certificates on the local server, the first one missing: all three are tried.
    void installRootCertsTriesEveryUrl() {
        QTemporaryDir served;
        QVERIFY(served.isValid());
        for (const char* name : {"two.der", "three.der"}) {
            QFile file(QDir(served.path()).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("CERT ") + QByteArray(name).left(3) + " 01");
        }
        Sorvane::Test::HttpServer server;
        QVERIFY(server.Start(served.path()));
        // Root certificates come over https only.
        QString cert, key;
        QVERIFY(Sorvane::Test::HttpServer::MakeTestCertificate(served.path(), &cert, &key));
        QVERIFY(Sorvane::Test::HttpServer::TrustCertificate(cert));
        QVERIFY(server.StartTls(cert, key));
        server.SetStatus("/certs/one.der", 404);
        Configuration cfg;
        cfg.SetRootCertsUrls({server.TlsUrl("/certs/one.der").toStdString(),
                              server.TlsUrl("/two.der").toStdString(),
                              server.TlsUrl("/three.der").toStdString()});
        QVERIFY(!cfg.InstallRootCerts());
        QCOMPARE(server.RequestCount(), 3);
        QCOMPARE(Sorvane::Test::Backend::Get().added, (std::vector<std::string>{"two", "thr"}));
        const QStringList lines = LogMessagesSince(mark_);
        QCOMPARE(lines.first(), QString("[TRACE] InstallRootCerts: start"));
        QCOMPARE(lines.last(), QString("[TRACE] InstallRootCerts: unsuccessful"));

        server.SetStatus("/certs/one.der", 200, "CERT one 02");
        mark_ = LogLines().size();
        QVERIFY(cfg.InstallRootCerts());
        QCOMPARE(LogMessagesSince(mark_).last(), QString("[TRACE] InstallRootCerts: successful"));
    }

    void checkWebBrowserWithoutBrowser() {
        Configuration cfg;
        QCOMPARE(QString::fromStdString(cfg.CheckWebBrowser()), QString());
        QCOMPARE(LogMessagesSince(mark_), QStringList("[WARN] ChosenWebBrowser doues't exist"));
    }

    void checkWebBrowser_data() {
        QTest::addColumn<QString>("required");
        QTest::addColumn<QString>("downloadUrl");
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("words");
        const QString url = "http://127.0.0.1/browser.dmg";
        // The browser has version 15.4.
        QTest::newRow("15.4 is below 15.4.0")
            << "15.4.0" << url << true << url << QStringList{"start", "failed"};
        QTest::newRow("newer than required")
            << "15.3.9" << url << true << "" << QStringList{"start"};
        QTest::newRow("equal") << "15.4" << url << true << "" << QStringList{"start"};
        QTest::newRow("too old, optional")
            << "16" << url << false << "" << QStringList{"start", "successful"};
        QTest::newRow("too old, no address: the fallback")
            << "16"
            << "" << true << SORVANE_FALLBACK_BROWSER_URL << QStringList{"start", "failed"};
        QTest::newRow("no digits: every version passes")
            << "latest" << url << true << "" << QStringList{"start"};
        QTest::newRow("no required version") << "" << url << true << "" << QStringList{};
    }
    void checkWebBrowser() {
        QFETCH(QString, required);
        QFETCH(QString, downloadUrl);
        QFETCH(bool, mandatory);
        QFETCH(QString, result);
        QFETCH(QStringList, words);
        GlobalHolder::ChosenWebBrowser() =
            std::make_shared<ScriptedBrowser>(WebBrowser::Type::kSafari, std::vector<int>{15, 4});
        Configuration cfg;
        Configuration::WebBrowserCfg other;
        other.type = WebBrowser::Type::kFirefox;
        other.minimumRequiredVersion = "999";
        other.mandatoryDelivery = true;
        Configuration::WebBrowserCfg entry;
        entry.type = WebBrowser::Type::kSafari;
        entry.minimumRequiredVersion = required.toStdString();
        entry.directDownloadUrl = downloadUrl.toStdString();
        entry.mandatoryDelivery = mandatory;
        cfg.SetWebBrowsersCfgs({other, entry});
        QCOMPARE(QString::fromStdString(cfg.CheckWebBrowser()), result);
        QStringList expected;
        for (const QString& word : words) {
            expected << "[TRACE] CheckWebBrowser: \"Safari " + required + "\": " + word;
        }
        QStringList lines = LogMessagesSince(mark_);
        lines = lines.filter("CheckWebBrowser");
        QCOMPARE(lines, expected);
    }

    void checkWebBrowserWithoutEntry() {
        GlobalHolder::ChosenWebBrowser() =
            std::make_shared<ScriptedBrowser>(WebBrowser::Type::kOpera, std::vector<int>{1});
        Configuration cfg;
        QCOMPARE(QString::fromStdString(cfg.CheckWebBrowser()), QString());
        QVERIFY(LogMessagesSince(mark_).isEmpty());
    }

    // Nothing sets the browser to install here, so the entry of type kNone is looked for.
    void browserInstallSteps_data() {
        QTest::addColumn<bool>("withEntry");
        QTest::addColumn<bool>("withPackage");
        QTest::newRow("no entry") << false << false;
        QTest::newRow("entry without package") << true << false;
        QTest::newRow("entry with package") << true << true;
    }
    void browserInstallSteps() {
        QFETCH(bool, withEntry);
        QFETCH(bool, withPackage);
        GlobalHolder::ChosenWebBrowserForInstalling() = WebBrowser::Type::kYandex;
        auto package = std::make_shared<ScriptedPackage>("Пакет");
        package->isInstalled = Status::kNotFound;
        Configuration cfg;
        if (withEntry) {
            Configuration::WebBrowserCfg entry;
            entry.type = WebBrowser::Type::kYandex;
            if (withPackage) {
                entry.installPackage = package;
            }
            cfg.SetWebBrowsersCfgs({entry});
        }
        const QString check = "Configuration::CheckWebBrowserForInstall: Yandex";
        const QString install = "Configuration::InstallWebBrowser: Yandex";

        QCOMPARE(cfg.CheckWebBrowserForInstall(), Status::kNotFound);
        Recorder recorder;
        QCOMPARE(cfg.InstallWebBrowser(recorder.Callback()), withPackage);
        const QStringList lines = LogMessagesSince(mark_);
        if (!withPackage) {
            QCOMPARE(
                lines,
                QStringList({"[TRACE] " + check + ": start",
                             "[ERROR] " + check + ": failed: install package has not found",
                             "[TRACE] " + install + ": start",
                             "[ERROR] " + install + ": failed: install package has not found"}));
            QVERIFY(recorder.reports.empty());
            return;
        }
        QCOMPARE(lines,
                 QStringList({"[TRACE] " + check + ": start", "[TRACE] " + check + ": unsuccessful",
                              "[TRACE] " + install + ": start",
                              "[TRACE] InstallingAndConfiguringPackages: start",
                              "[TRACE] InstallingAndConfiguringPackages: successful",
                              "[TRACE] " + install + ": successful"}));
        QCOMPARE(recorder.reports, Reports({{Status::kSuccess, 0}}));
        QCOMPARE(package->installCalls, 1);
    }

    void browserInstallStepsNameTheDefaultType() {
        Configuration cfg;
        QCOMPARE(cfg.CheckWebBrowserForInstall(), Status::kNotFound);
        QCOMPARE(LogMessagesSince(mark_).first(),
                 QString("[TRACE] Configuration::CheckWebBrowserForInstall: None: start"));
    }

    void installWebBrowserExtensions_data() {
        QTest::addColumn<bool>("withBrowser");
        QTest::addColumn<QString>("checkUrl");
        QTest::addColumn<int>("certType");
        QTest::addColumn<bool>("openResult");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("result");
        const QString url = "http://127.0.0.1/check";
        QTest::newRow("type 0: bare URL") << true << url << 0 << true << url << true;
        QTest::newRow("type 1") << true << url << 1 << true << url + "?p=cryptoPro" << true;
        QTest::newRow("type 2") << true << url << 2 << true << url + "?p=tavo" << true;
        QTest::newRow("type 3: bare URL") << true << url << 3 << true << url << true;
        QTest::newRow("launch fails") << true << url << 0 << false << url << false;
        QTest::newRow("no URL") << true << "" << 1 << true << "" << true;
        QTest::newRow("no URL, no browser") << false << "" << 0 << true << "" << true;
        QTest::newRow("URL, no browser") << false << url << 0 << true << "" << false;
    }
    void installWebBrowserExtensions() {
        QFETCH(bool, withBrowser);
        QFETCH(QString, checkUrl);
        QFETCH(int, certType);
        QFETCH(bool, openResult);
        QFETCH(QString, opened);
        QFETCH(bool, result);
        auto browser =
            std::make_shared<ScriptedBrowser>(WebBrowser::Type::kFirefox, std::vector<int>{1});
        browser->openResult = openResult;
        if (withBrowser) {
            GlobalHolder::ChosenWebBrowser() = browser;
        }
        GlobalHolder::ChosenCertType() = certType;
        Configuration cfg;
        cfg.SetBrowserCheckUrl(checkUrl.toStdString());
        QCOMPARE(cfg.InstallWebBrowserExtensions(), result);
        QCOMPARE(browser->opened, opened.isEmpty()
                                      ? std::vector<std::string>{}
                                      : std::vector<std::string>{opened.toStdString()});
        QCOMPARE(LogMessagesSince(mark_), Lines("InstallWebBrowserExtensions",
                                                {"start", result ? "successful" : "unsuccessful"}));
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    int mark_ = 0;
};

QTEST_GUILESS_MAIN(TstConfiguration)
#include "tst_configuration.moc"
