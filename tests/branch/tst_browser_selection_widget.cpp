#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "branch/browser_selection_widget.h"
#include "branch_test_support.h"
#include "core/global_holder.h"
#include "fake_web_browser.h"

using Sorvane::Branch::BrowserSelectionWidget;
using Sorvane::Core::GlobalHolder;
using Type = Sorvane::Core::WebBrowser::Type;
using namespace Sorvane::Branch::Testing;

namespace {

const QString kNormal =
    "QPushButton {border-left: none;border-right: 1px solid #DDE2E8;border-bottom: "
    "none;border-top: none;background: #FAFBFC;}QLabel {font-family: 'Nolva Group "
    "UI';font-style: normal;font-weight: 400;font-size: 14px;color: #22242B;}";
const QString kChosen =
    "QPushButton {border: 2px solid #0A7CFF;border-radius: 3px;background: #FAFBFC;}QLabel "
    "{font-family: 'Nolva Group UI';font-style: normal;font-weight: 400;font-size: "
    "14px;color: #0062FF;}";

const char* IconPath(Type type) {
    switch (type) {
        case Type::kYandex:
            return ":/branch/icons/yandex.png";
        case Type::kGoogleChrome:
            return ":/branch/icons/chrome.png";
        case Type::kFirefox:
            return ":/branch/icons/firefox.png";
        case Type::kOpera:
            return ":/branch/icons/opera.png";
        case Type::kMicrosoftEdge:
            return ":/branch/icons/microsoft-edge.png";
        default:
            return "";
    }
}

// The strip's buttons from the left.
QList<QPushButton*> Buttons(const BrowserSelectionWidget& w) {
    QList<QPushButton*> buttons = w.findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

QLabel* TitleOf(QPushButton* button) {
    for (QLabel* label : button->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            return label;
        }
    }
    return nullptr;
}

QLabel* PictureOf(QPushButton* button) {
    for (QLabel* label : button->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) {
            return label;
        }
    }
    return nullptr;
}

// Index of the framed button, -1 when none; fails on more than one.
int Framed(const QList<QPushButton*>& buttons) {
    int framed = -1;
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->styleSheet() == kChosen) {
            if (framed != -1) {
                return -2;
            }
            framed = i;
        } else if (buttons[i]->styleSheet() != kNormal) {
            return -3;
        }
    }
    return framed;
}

Type Chosen() {
    const auto& chosen = GlobalHolder::ChosenWebBrowser();
    return chosen ? chosen->GetType() : Type::kNone;
}

}  // namespace

class TestBrowserSelectionWidget : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ChooseBrowser(Type::kNone); }

    void offersTheInstalledBrowsers_data() {
        QTest::addColumn<std::vector<Type>>("installed");  // as discovery reports them
        QTest::addColumn<int>("preselected");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("framed");
        QTest::newRow("Yandex, Chrome and Opera")
            << std::vector<Type>{Type::kYandex, Type::kGoogleChrome, Type::kOpera}
            << int(Type::kYandex) << QStringList{"Яндекс Браузер", "Google Chrome", "Opera"} << 0;
        QTest::newRow("Chrome and Safari: discovery reports Chrome")
            << std::vector<Type>{Type::kGoogleChrome} << int(Type::kGoogleChrome)
            << QStringList{"Google Chrome"} << 0;
        QTest::newRow("Safari alone")
            << std::vector<Type>{Type::kSafari} << int(Type::kSafari) << QStringList{} << -1;
        QTest::newRow("no browser")
            << std::vector<Type>{} << int(Type::kNone) << QStringList{} << -1;
        QTest::newRow("all five, Opera chosen")
            << std::vector<Type>{Type::kYandex, Type::kGoogleChrome, Type::kFirefox, Type::kOpera,
                                 Type::kMicrosoftEdge}
            << int(Type::kOpera)
            << QStringList{"Яндекс Браузер", "Google Chrome", "Mozilla Firefox", "Opera",
                           "Microsoft Edge"}
            << 3;
        QTest::newRow("chosen browser without a button")
            << std::vector<Type>{Type::kFirefox, Type::kAtom} << int(Type::kSafari)
            << QStringList{"Mozilla Firefox"} << -1;
        QTest::newRow("nothing chosen yet")
            << std::vector<Type>{Type::kMicrosoftEdge} << int(Type::kNone)
            << QStringList{"Microsoft Edge"} << -1;
    }
    void offersTheInstalledBrowsers() {
        QFETCH(std::vector<Type>, installed);
        QFETCH(int, preselected);
        QFETCH(QStringList, titles);
        QFETCH(int, framed);
        SimulatedMac::Reset(installed);
        ChooseBrowser(static_cast<Type>(preselected));
        BrowserSelectionWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        auto* strip = w.findChild<QFrame*>();
        QCOMPARE(strip->size(), QSize(516, 72));
        const QList<QPushButton*> buttons = Buttons(w);
        QCOMPARE(buttons.size(), titles.size());
        std::vector<Type> shown;
        for (Type type : installed) {
            if (*IconPath(type) != '\0') {
                shown.push_back(type);
            }
        }
        QCOMPARE(int(shown.size()), buttons.size());
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons[i]->size(), QSize(103, 70));
            QCOMPARE(buttons[i]->x(), 1 + 103 * i);  // inside the strip's 1-pixel border
            QCOMPARE(TitleOf(buttons[i])->text(), titles[i]);
            QVERIFY(ShowsIcon(PictureOf(buttons[i]), IconPath(shown[i]), {24, 24}));
        }
        QCOMPARE(Framed(buttons), framed);

        std::unique_ptr<QLabel> icon(w.GetBrowserIcon());
        std::unique_ptr<QLabel> title(w.GetBrowserTitle());
        QCOMPARE(icon->size(), QSize(24, 24));
        QVERIFY(icon->parent() == nullptr && title->parent() == nullptr);
        QVERIFY(title->styleSheet().isEmpty());
        if (framed < 0) {
            QVERIFY(icon->pixmap(Qt::ReturnByValue).isNull());
            QVERIFY(title->text().isEmpty());
        } else {
            QCOMPARE(title->text(), titles[framed]);
            QVERIFY(ShowsIcon(icon.get(), IconPath(static_cast<Type>(preselected)), {24, 24}));
            QVERIFY(ShowsIcon(PictureOf(buttons[framed]), IconPath(static_cast<Type>(preselected)),
                              {24, 24}));
        }
        // Building the chooser does not change the choice.
        QCOMPARE(int(Chosen()), preselected);
    }

    void clickChoosesTheBrowser() {
        SimulatedMac::Reset({Type::kYandex, Type::kGoogleChrome, Type::kOpera});
        ChooseBrowser(Type::kYandex);
        BrowserSelectionWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QList<QPushButton*> buttons = Buttons(w);

        QTest::mouseClick(buttons[2], Qt::LeftButton);
        QCOMPARE(Chosen(), Type::kOpera);
        QCOMPARE(GlobalHolder::ChosenWebBrowser()->Name(), std::string("Opera"));
        QCOMPARE(Framed(buttons), 2);
        QCOMPARE(buttons[0]->styleSheet(), kNormal);
        std::unique_ptr<QLabel> title(w.GetBrowserTitle());
        QCOMPARE(title->text(), QString("Opera"));

        // Clicking the framed button again replaces the chosen object, same kind and frame.
        const auto* before = GlobalHolder::ChosenWebBrowser().get();
        std::weak_ptr<Sorvane::Core::WebBrowser> old = GlobalHolder::ChosenWebBrowser();
        QTest::mouseClick(buttons[2], Qt::LeftButton);
        QVERIFY(GlobalHolder::ChosenWebBrowser().get() != before);
        QVERIFY(old.expired());  // nobody else held it
        QCOMPARE(Chosen(), Type::kOpera);
        QCOMPARE(Framed(buttons), 2);

        QTest::mouseClick(buttons[1], Qt::LeftButton);
        QCOMPARE(Chosen(), Type::kGoogleChrome);
        QCOMPARE(Framed(buttons), 1);
    }

    void clickWithoutAHighlightFramesTheButton() {
        SimulatedMac::Reset({Type::kFirefox});
        ChooseBrowser(Type::kSafari);
        BrowserSelectionWidget w;
        const QList<QPushButton*> buttons = Buttons(w);
        QCOMPARE(Framed(buttons), -1);
        buttons[0]->click();
        QCOMPARE(Chosen(), Type::kFirefox);
        QCOMPARE(Framed(buttons), 0);
    }

    void refusedClickChangesNothing() {
        SimulatedMac::Reset({Type::kYandex, Type::kMicrosoftEdge});
        ChooseBrowser(Type::kYandex);
        BrowserSelectionWidget w;
        const QList<QPushButton*> buttons = Buttons(w);
        SimulatedMac::refused = {Type::kMicrosoftEdge};
        const auto* before = GlobalHolder::ChosenWebBrowser().get();
        buttons[1]->click();
        QCOMPARE(GlobalHolder::ChosenWebBrowser().get(), before);
        QCOMPARE(Framed(buttons), 0);

        SimulatedMac::noFactory = true;
        buttons[1]->click();
        QCOMPARE(GlobalHolder::ChosenWebBrowser().get(), before);
        QCOMPARE(Framed(buttons), 0);
    }

    void noBrowserObjectGivesAnEmptyStrip() {
        SimulatedMac::Reset({Type::kYandex});
        SimulatedMac::noFactory = true;
        ChooseBrowser(Type::kYandex);
        BrowserSelectionWidget w;
        QVERIFY(Buttons(w).isEmpty());
        std::unique_ptr<QLabel> icon(w.GetBrowserIcon());
        std::unique_ptr<QLabel> title(w.GetBrowserTitle());
        QVERIFY(icon->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(title->text().isEmpty());
    }

    void browserTableHoldsTheFiveKnownBrowsers() {
        const auto& table = BrowserSelectionWidget::browserIconTitle_;
        QCOMPARE(table.size(), size_t(5));
        for (Type type : {Type::kNone, Type::kSafari, Type::kAtom}) {
            QCOMPARE(table.count(type), size_t(0));
        }
        QCOMPARE(table.at(Type::kYandex).second, std::string("Яндекс Браузер"));
        QCOMPARE(table.at(Type::kFirefox).second, std::string("Mozilla Firefox"));
        for (const auto& [type, entry] : table) {
            QCOMPARE(entry.first, std::string(IconPath(type)));
        }
    }
};

QTEST_MAIN(TestBrowserSelectionWidget)
#include "tst_browser_selection_widget.moc"
