// The browser chooser on simulated Macs: real browser discovery of the macOS layer over
// application bundles made by the fixture tool.
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "branch/browser_selection_widget.h"
#include "branch_test_support.h"
#include "core/global_holder.h"
#include "tests/platform/mac_fixture.h"

using Sorvane::Branch::BrowserSelectionWidget;
using Sorvane::Core::GlobalHolder;
using Sorvane::Core::WebBrowser;
using Type = WebBrowser::Type;
using namespace Sorvane::Branch::Testing;

namespace {

const QString kChosenSheet =
    "QPushButton {border: 2px solid #0A7CFF;border-radius: 3px;background: #FAFBFC;}QLabel "
    "{font-family: 'Nolva Group UI';font-style: normal;font-weight: 400;font-size: "
    "14px;color: #0062FF;}";

// A simulated Mac with these browser bundles in its Applications folder.
bool MakeMac(Sorvane::Test::MacFixture& mac, const QStringList& bundles) {
    if (!mac.Create()) {
        return false;
    }
    for (const QString& bundle : bundles) {
        if (!mac.Fixture({"app", mac.At("Applications/" + bundle), "--browser"})) {
            return false;
        }
    }
    return true;
}

// The start-up's preselection: the default browser of the machine, "None" without one.
void Preselect() {
    std::shared_ptr<WebBrowser> browser = WebBrowser::Create();
    QVERIFY(browser->Init(Type::kNone));
    GlobalHolder::ChosenWebBrowser() = browser;
}

QList<QPushButton*> Buttons(const BrowserSelectionWidget& w) {
    QList<QPushButton*> buttons = w.findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

QString TitleOf(QPushButton* button) {
    for (QLabel* label : button->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            return label->text();
        }
    }
    return QString();
}

QStringList Titles(const BrowserSelectionWidget& w) {
    QStringList titles;
    for (QPushButton* button : Buttons(w)) {
        titles << TitleOf(button);
    }
    return titles;
}

int Framed(const BrowserSelectionWidget& w) {
    const QList<QPushButton*> buttons = Buttons(w);
    int framed = -1;
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->styleSheet() == kChosenSheet) {
            framed = framed == -1 ? i : -2;
        }
    }
    return framed;
}

}  // namespace

class TestBrowserSelectionWidgetMac : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { GlobalHolder::ChosenWebBrowser().reset(); }

    void offersTheMacsBrowsers_data() {
        QTest::addColumn<QStringList>("bundles");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("framed");
        QTest::addColumn<QString>("chosen");  // the state holder's browser after start-up
        QTest::newRow("Yandex, Chrome and Opera")
            << QStringList{"Opera.app", "Google Chrome.app", "Yandex.app"}
            << QStringList{"Яндекс Браузер", "Google Chrome", "Opera"} << 0 << "Yandex";
        QTest::newRow("Chrome and Safari") << QStringList{"Safari.app", "Google Chrome.app"}
                                           << QStringList{"Google Chrome"} << 0 << "Google Chrome";
        QTest::newRow("Safari alone")
            << QStringList{"Safari.app"} << QStringList{} << -1 << "Safari";
        QTest::newRow("no browser") << QStringList{} << QStringList{} << -1 << "None";
        QTest::newRow("all five") << QStringList{"Microsoft Edge.app", "Opera.app",  "Firefox.app",
                                                 "Google Chrome.app",  "Yandex.app", "Safari.app"}
                                  << QStringList{"Яндекс Браузер", "Google Chrome",
                                                 "Mozilla Firefox", "Opera", "Microsoft Edge"}
                                  << 0 << "Yandex";
    }
    void offersTheMacsBrowsers() {
        QFETCH(QStringList, bundles);
        QFETCH(QStringList, titles);
        QFETCH(int, framed);
        QFETCH(QString, chosen);
        Sorvane::Test::MacFixture mac;
        QVERIFY(MakeMac(mac, bundles));
        Preselect();
        QCOMPARE(QString::fromStdString(GlobalHolder::ChosenWebBrowser()->Name()), chosen);

        BrowserSelectionWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(Titles(w), titles);
        QCOMPARE(Framed(w), framed);
        int width = 0;
        for (QPushButton* button : Buttons(w)) {
            width += button->width();
        }
        QCOMPARE(width, 103 * int(titles.size()));
        QVERIFY(width < 516);

        std::unique_ptr<QLabel> title(w.GetBrowserTitle());
        std::unique_ptr<QLabel> icon(w.GetBrowserIcon());
        QCOMPARE(title->text(), framed < 0 ? QString() : titles[framed]);
        QCOMPARE(icon->pixmap(Qt::ReturnByValue).isNull(), framed < 0);
    }

    void clickMakesTheBrowserTheChosenOne() {
        Sorvane::Test::MacFixture mac;
        QVERIFY(MakeMac(mac, {"Yandex.app", "Firefox.app", "Microsoft Edge.app"}));
        Preselect();
        BrowserSelectionWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(Framed(w), 0);

        QTest::mouseClick(Buttons(w)[2], Qt::LeftButton);
        QCOMPARE(GlobalHolder::ChosenWebBrowser()->GetType(), Type::kMicrosoftEdge);
        QCOMPARE(GlobalHolder::ChosenWebBrowser()->Name(), std::string("Microsoft Edge"));
        QCOMPARE(Framed(w), 2);
        std::unique_ptr<QLabel> icon(w.GetBrowserIcon());
        QVERIFY(ShowsIcon(icon.get(), ":/branch/icons/microsoft-edge.png", {24, 24}));

        QTest::mouseClick(Buttons(w)[1], Qt::LeftButton);
        QCOMPARE(GlobalHolder::ChosenWebBrowser()->GetType(), Type::kFirefox);
        QCOMPARE(Framed(w), 1);
        std::unique_ptr<QLabel> title(w.GetBrowserTitle());
        QCOMPARE(title->text(), QString("Mozilla Firefox"));
    }
};

QTEST_MAIN(TestBrowserSelectionWidgetMac)
#include "tst_browser_selection_widget_mac.moc"
