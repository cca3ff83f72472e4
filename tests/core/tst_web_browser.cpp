#include <QtTest>

#include "core/web_browser.h"

using Sorvane::Core::WebBrowser;
using Type = WebBrowser::Type;

namespace {

// The smallest concrete handle: binds by the table, as an implementation must.
class TableBrowser : public WebBrowser {
public:
    std::vector<Type> Installed() const override { return {}; }
    Type Default() const override { return Type::kNone; }
    bool Init(Type type) override {
        if (kNames_.count(type) == 0) {
            return false;
        }
        type_ = type;
        name_ = ToWebBrowserName(type);
        return true;
    }
    bool Init(const std::string& name) override { return Init(ToWebBrowserType(name)); }
    std::vector<int> Version() override { return {}; }
    bool Open(const std::string&) const override { return false; }
};

}  // namespace

class TstWebBrowser : public QObject {
    Q_OBJECT
private slots:
    void toType_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("chrome") << "Google Chrome" << 1;
        QTest::newRow("lower case") << "google chrome" << -1;
        QTest::newRow("cyrillic") << "Атом" << 6;
        QTest::newRow("none") << "None" << -1;
        QTest::newRow("safari") << "Safari" << 5;
        QTest::newRow("trailing blank") << "Yandex " << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void toType() {
        QFETCH(QString, name);
        QFETCH(int, type);
        QCOMPARE(static_cast<int>(WebBrowser::ToWebBrowserType(name.toStdString())), type);
    }

    void toName_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("safari") << 5 << "Safari";
        QTest::newRow("none") << -1 << "None";
        QTest::newRow("atom") << 6 << "Атом";
        QTest::newRow("past the table") << 7 << "unknown";
        QTest::newRow("below the table") << -2 << "unknown";
    }
    void toName() {
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(WebBrowser::ToWebBrowserName(static_cast<Type>(type))),
                 name);
    }

    void tableRoundTrips() {
        for (const auto& [type, name] : WebBrowser::kNames_) {
            QCOMPARE(WebBrowser::ToWebBrowserType(name), type);
        }
    }

    void newHandleIsUnbound() {
        TableBrowser browser;
        QCOMPARE(static_cast<int>(browser.GetType()), -1);
        QVERIFY(browser.Name().empty());
        QVERIFY(!browser.Init(static_cast<Type>(9)));
        QCOMPARE(static_cast<int>(browser.GetType()), -1);
        QVERIFY(browser.Init(Type::kFirefox));
        QCOMPARE(browser.Name(), std::string("Firefox"));
    }
};

QTEST_GUILESS_MAIN(TstWebBrowser)
#include "tst_web_browser.moc"
