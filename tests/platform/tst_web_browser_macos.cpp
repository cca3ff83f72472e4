// Browser discovery through Launch Services on simulated Macs, binding and opening.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "core/web_browser.h"
#include "platform/macos/web_browser_macos.h"
#include "tests/platform/mac_fixture.h"
#include "tests/support/test_log.h"

using Sorvane::Core::WebBrowser;
using Sorvane::Test::MacFixture;
using Type = Sorvane::Core::WebBrowser::Type;

namespace {

constexpr char kSearch[] = "SearchForBrowsers: ";

// "Folder.app" or "Folder.app|Display name"; a "mail:" prefix makes a mail program that
// also handles https.
bool AddHandlers(const MacFixture& mac, const QStringList& handlers) {
    for (QString handler : handlers) {
        const bool mail = handler.startsWith("mail:");
        if (mail) {
            handler = handler.mid(5);
        }
        const QString folder = handler.section('|', 0, 0);
        QStringList arguments{"app", mac.At("Applications/" + folder)};
        if (handler.contains('|')) {
            arguments << "--display-name" << handler.section('|', 1);
        }
        arguments << (mail ? QStringList{"--scheme", "mailto", "--scheme", "https"}
                           : QStringList{"--browser"});
        if (!mac.Fixture(arguments)) {
            return false;
        }
    }
    return true;
}

QList<int> ToInts(const std::vector<Type>& types) {
    QList<int> out;
    for (Type t : types) {
        out << static_cast<int>(t);
    }
    return out;
}

// The requests the simulated Mac's open tool recorded; waits for `count` of them.
QList<QStringList> OpenRequests(const MacFixture& mac, int count) {
    QList<QStringList> requests;
    QElapsedTimer timer;
    timer.start();
    do {
        requests.clear();
        QFile file(mac.At("var/db/standin/open.jsonl"));
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.isEmpty()) {
                    requests << QJsonDocument::fromJson(line)
                                    .object()
                                    .value("arguments")
                                    .toVariant()
                                    .toStringList();
                }
            }
        }
        if (requests.size() >= count) {
            break;
        }
        QTest::qWait(20);
    } while (timer.elapsed() < 10000);
    return requests;
}

}  // namespace

class TestWebBrowserMacos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void handlers_data();
    void handlers();
    void failingDisplayName();
    void noHandler();
    void init();
    void open();
    void openRefusesOtherAddresses_data();
    void openRefusesOtherAddresses();

private:
    std::unique_ptr<QTemporaryDir> data_;
};

void TestWebBrowserMacos::initTestCase() {
    data_ = Sorvane::Test::UseTempDataDir();
    QVERIFY(data_);
}

void TestWebBrowserMacos::handlers_data() {
    QTest::addColumn<QStringList>("handlers");  // in Launch Services' order
    QTest::addColumn<QStringList>("names");     // findInstalledBrowsers()
    QTest::addColumn<QList<int>>("installed");

    const int yandex = int(Type::kYandex), chrome = int(Type::kGoogleChrome),
              firefox = int(Type::kFirefox), opera = int(Type::kOpera),
              edge = int(Type::kMicrosoftEdge), safari = int(Type::kSafari);

    QTest::newRow("Safari and Firefox") << QStringList{"Safari.app", "Firefox.app"}
                                        << QStringList{"Firefox"} << QList<int>{firefox};
    QTest::newRow("Safari and a mail program")
        << QStringList{"Safari.app", "mail:Mail.app"} << QStringList{"Safari", "Mail"}
        << QList<int>{safari};
    QTest::newRow("Safari alone") << QStringList{"Safari.app"} << QStringList{"Safari"}
                                  << QList<int>{safari};
    QTest::newRow("Chrome, Yandex, Safari, Opera: the fixed order")
        << QStringList{"Google Chrome.app", "Yandex.app", "Safari.app", "Opera.app"}
        << QStringList{"Google Chrome", "Yandex", "Opera"} << QList<int>{yandex, chrome, opera};
    QTest::newRow("names ending in .app")
        << QStringList{"Safari.app|Safari.app", "Edge.app|Microsoft Edge.app"}
        << QStringList{"Microsoft Edge.app"} << QList<int>{edge};
    QTest::newRow("other letter case does not count")
        << QStringList{"Safari.app", "Firefox.app|firefox"} << QStringList{"Safari", "firefox"}
        << QList<int>{safari};
    QTest::newRow("only the first Safari of each form goes")
        << QStringList{"Safari.app", "Safari2.app|Safari", "Firefox.app"}
        << QStringList{"Safari", "Firefox"} << QList<int>{safari, firefox};
}

void TestWebBrowserMacos::handlers() {
    QFETCH(QStringList, handlers);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, installed);

    MacFixture mac;
    QVERIFY(mac.Create());
    QVERIFY(AddHandlers(mac, handlers));

    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(Sorvane::Platform::findInstalledBrowsers(), names);
    QStringList found;
    for (const QString& handler : handlers) {
        const QString folder = handler.section('|', 0, 0).remove("mail:");
        const QString name =
            handler.contains('|') ? handler.section('|', 1) : folder.left(folder.size() - 4);
        found << QString("[INFO] ") + kSearch + "Installed browser found: " + name;
    }
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark), found);

    const std::unique_ptr<WebBrowser> browser = WebBrowser::Create();
    QCOMPARE(ToInts(browser->Installed()), installed);
    QCOMPARE(int(browser->Default()), installed.value(0, int(Type::kNone)));
    QVERIFY(browser->Init(Type::kNone));
    QCOMPARE(int(browser->GetType()), installed.value(0));
}

void TestWebBrowserMacos::failingDisplayName() {
    MacFixture mac;
    QVERIFY(mac.Create());
    QVERIFY(AddHandlers(mac, {"Safari.app", "Firefox.app", "Opera.app"}));
    QVERIFY(mac.Fixture({"fail-display-name", mac.Root(), "Firefox.app"}));

    const int mark = Sorvane::Test::LogLines().size();
    QCOMPARE(Sorvane::Platform::findInstalledBrowsers(), QStringList{"Opera"});
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
             (QStringList{"[INFO] SearchForBrowsers: Installed browser found: Safari",
                          "[ERROR] SearchForBrowsers: LSCopyDisplayNameForURL failed: -10810",
                          "[INFO] SearchForBrowsers: Installed browser found: Opera"}));
}

void TestWebBrowserMacos::noHandler() {
    MacFixture mac;
    QVERIFY(mac.Create());
    QVERIFY(AddHandlers(mac, {"mail:Mail.app|Mail"}) && mac.RemoveAt("Applications/Mail.app"));
    const std::unique_ptr<WebBrowser> browser = WebBrowser::Create();
    QCOMPARE(int(browser->GetType()), int(Type::kNone));
    QCOMPARE(browser->Name(), std::string());

    const int mark = Sorvane::Test::LogLines().size();
    QVERIFY(browser->Installed().empty());
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
             QStringList{"[ERROR] SearchForBrowsers: LSCopyApplicationURLsForURL failed"});
    QCOMPARE(int(browser->Default()), int(Type::kNone));
    QVERIFY(browser->Init(Type::kNone));
    QCOMPARE(int(browser->GetType()), int(Type::kNone));
    QCOMPARE(browser->Name(), std::string("None"));
    QCOMPARE(browser->Version(), (std::vector<int>{15, 4}));
}

void TestWebBrowserMacos::init() {
    MacFixture mac;
    QVERIFY(mac.Create());
    QVERIFY(AddHandlers(mac, {"Safari.app", "Firefox.app"}));
    const std::unique_ptr<WebBrowser> browser = WebBrowser::Create();

    QVERIFY(browser->Init(Type::kAtom));
    QCOMPARE(int(browser->GetType()), int(Type::kAtom));
    QCOMPARE(browser->Name(), std::string("Атом"));
    // Outside the table: refused, the binding stays.
    QVERIFY(!browser->Init(static_cast<Type>(7)));
    QVERIFY(!browser->Init(static_cast<Type>(-2)));
    QCOMPARE(int(browser->GetType()), int(Type::kAtom));
    QCOMPARE(browser->Name(), std::string("Атом"));

    QVERIFY(browser->Init(std::string("Opera")));
    QCOMPARE(int(browser->GetType()), int(Type::kOpera));
    QCOMPARE(browser->Name(), std::string("Opera"));
    // Not a name of the table: the default browser.
    QVERIFY(browser->Init(std::string("opera")));
    QCOMPARE(int(browser->GetType()), int(Type::kFirefox));
    QCOMPARE(browser->Name(), std::string("Firefox"));
    QCOMPARE(browser->Version(), (std::vector<int>{15, 4}));
}

void TestWebBrowserMacos::open() {
    MacFixture mac;
    QVERIFY(mac.Create());
    QVERIFY(AddHandlers(mac, {"Firefox.app"}));

    // Unbound: an empty application name; the tool starts all the same.
    const std::unique_ptr<WebBrowser> unbound = WebBrowser::Create();
    QVERIFY(unbound->Open("http://127.0.0.1:1/unbound"));

    const std::unique_ptr<WebBrowser> browser = WebBrowser::Create();
    QVERIFY(browser->Init(Type::kNone));
    const std::string url = "https://127.0.0.1:1/sign?a=1&b=2 -a Terminal";
    QVERIFY(browser->Open(url));
    // Each open tool runs detached, so the two may record in either order.
    QList<QStringList> requests = OpenRequests(mac, 2);
    std::sort(requests.begin(), requests.end());
    QList<QStringList> expected = {{"http://127.0.0.1:1/unbound", "-a", ""},
                                   {QString::fromStdString(url), "-a", "Firefox"}};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(requests, expected);
}

void TestWebBrowserMacos::openRefusesOtherAddresses_data() {
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("option") << "-a";
    QTest::newRow("application path") << "/Applications/Calculator.app";
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("custom scheme") << "x-terminal:run";
    QTest::newRow("empty") << "";
}

void TestWebBrowserMacos::openRefusesOtherAddresses() {
    QFETCH(QString, url);
    MacFixture mac;
    QVERIFY(mac.Create());
    QVERIFY(AddHandlers(mac, {"Firefox.app"}));
    const std::unique_ptr<WebBrowser> browser = WebBrowser::Create();
    QVERIFY(browser->Init(Type::kFirefox));

    const int mark = Sorvane::Test::LogLines().size();
    QVERIFY(!browser->Open(url.toStdString()));
    QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
             QStringList{"[ERROR] Open: refused address " + url +
                         ": only http and https addresses are opened"});
    QVERIFY(!QFile::exists(mac.At("var/db/standin/open.jsonl")));
}

QTEST_GUILESS_MAIN(TestWebBrowserMacos)
#include "tst_web_browser_macos.moc"
