#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>

#include "branch/styles.h"

using Sorvane::Branch::Styles;

namespace {

const QString kPrimarySheet =
    "QPushButton {font-size: 13px;font-weight: 500;color: #FFFFFF;background-color: "
    "#0A7CFF;border-radius: 2px;}QPushButton:hover {background-color: "
    "#2289FF;}QPushButton:disabled {background-color: grey;}";
const QString kLinkSheet =
    "QPushButton {font-size: 12px;font-weight: 500;color: #0A7CFF;background: "
    "transparent;}QPushButton:hover {border-radius: 3px;background-color: #E5EEFF;}";

enum Shadow { kNoShadow, kEffect, kCached, kCachedTwice };
enum Card {
    kRoundedStrip,
    kCardWithText,
    kAtTheEdge,
    kPartlyPainted,
    kResizedAfterShow,
    kMovedAfterShow,
    kShrunkInside
};
// Colour levels out of 255: the strongest shadow is 18 levels deep, a shadow one pixel off
// differs by 4 or more; painting through the effect's pixmap may round by one.
constexpr int kTolerance = 2;

// A white host with one card on it, shadowed as `shadow` says; the host's picture.
enum Hide { kShown, kHideBeforeShow, kHideAfterShow };

QImage Picture(int card, Shadow shadow, Hide hide = kShown) {
    QWidget host;
    host.setObjectName("host");
    host.setAttribute(Qt::WA_StyledBackground);
    host.setStyleSheet("#host {background-color: white;}");
    host.setFixedSize(600, 200);
    auto* frame = new QFrame(&host);
    frame->setObjectName("card");
    frame->setStyleSheet(
        "#card {background-color: #FAFBFC;border-radius: 3px;border: 1px solid #DDE2E8;}");
    frame->setGeometry(40, 30, 516, 72);
    QWidget* shaded = frame;
    if (card == kCardWithText) {
        auto* label = new QLabel("Кнопка и текст", frame);
        label->setStyleSheet("font-size: 14px;color: #22242B;");
        label->move(12, 20);
    } else if (card == kAtTheEdge) {
        frame->setGeometry(0, 140, 300, 60);
    } else if (card == kPartlyPainted || card == kShrunkInside) {
        auto* outer = new QWidget(&host);
        outer->setGeometry(30, 20, 540, 140);
        frame->setParent(outer);
        frame->setGeometry(0, 0, 219, 117);
        shaded = outer;
        if (card == kShrunkInside) {
            auto* layout = new QVBoxLayout(outer);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(frame, 0, Qt::AlignTop);
            frame->setFixedSize(400, 120);
        }
    }
    if (shadow == kEffect) {
        auto* effect = new QGraphicsDropShadowEffect();
        effect->setBlurRadius(8);
        effect->setOffset(0, 4);
        effect->setColor(QColor(7, 45, 87, 20));
        shaded->setGraphicsEffect(effect);
    } else if (shadow == kCached || shadow == kCachedTwice) {
        Styles::SetShadow(shaded);
        if (shadow == kCachedTwice) {
            Styles::SetShadow(shaded);
        }
    }
    if (hide == kHideBeforeShow) {
        shaded->hide();
    }
    host.show();
    if (!QTest::qWaitForWindowExposed(&host)) {
        return QImage();
    }
    host.grab();  // the first picture, before the changes below
    if (card == kResizedAfterShow) {
        frame->resize(301, 97);
    } else if (card == kMovedAfterShow) {
        frame->move(60, 70);
    } else if (card == kShrunkInside) {
        frame->setFixedSize(400, 50);
        QCoreApplication::sendPostedEvents();
    }
    if (hide == kHideAfterShow) {
        shaded->hide();
    }
    return host.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

int MaxDifference(const QImage& a, const QImage& b) {
    if (a.isNull() || a.size() != b.size()) {
        return 256;
    }
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            most = std::max({most, std::abs(qRed(pa[x]) - qRed(pb[x])),
                             std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                             std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
        }
    }
    return most;
}

}  // namespace

class TestStyles : public QObject {
    Q_OBJECT

private slots:
    void setStyleReplacesSheetAndCursor_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("pointingHand");
        const QString before = "QPushButton {color: red;}";
        QTest::newRow("primary") << 0 << kPrimarySheet << true;
        QTest::newRow("link") << 1 << kLinkSheet << true;
        QTest::newRow("plain empties the sheet, still a hand") << 2 << "QPushButton {}" << true;
        QTest::newRow("3 is no style") << 3 << before << false;
        QTest::newRow("-1 is no style") << -1 << before << false;
    }
    void setStyleReplacesSheetAndCursor() {
        QFETCH(int, style);
        QFETCH(QString, sheet);
        QFETCH(bool, pointingHand);
        QPushButton button;
        button.setStyleSheet("QPushButton {color: red;}");
        Styles::SetStyle(&button, static_cast<Styles::ButtonStyle>(style));
        QCOMPARE(button.styleSheet(), sheet);
        QCOMPARE(button.cursor().shape() == Qt::PointingHandCursor, pointingHand);
    }

    void secondStyleReplacesTheFirstWhole() {
        QPushButton button;
        Styles::SetStyle(&button, Styles::kPrimary);
        Styles::SetStyle(&button, Styles::kLink);
        QCOMPARE(button.styleSheet(), kLinkSheet);
    }

    void nullWidgetsAreIgnored() {
        Styles::SetStyle(static_cast<QPushButton*>(nullptr), Styles::kPrimary);
        Styles::SetStyle(static_cast<QScrollArea*>(nullptr));
        QScrollArea area;
        area.setStyleSheet("QScrollArea {border: 1px;}");
        Styles::SetStyle(&area);
        QCOMPARE(area.styleSheet(), QString("QScrollArea {}"));
    }

    // The cached shadow looks like the drop-shadow effect with the same values.
    void shadowLooksLikeTheEffect_data() {
        QTest::addColumn<int>("card");
        QTest::newRow("rounded strip") << int(kRoundedStrip);
        QTest::newRow("card with text") << int(kCardWithText);
        QTest::newRow("at the host's edge") << int(kAtTheEdge);
        QTest::newRow("painted part of a larger widget") << int(kPartlyPainted);
        QTest::newRow("odd size, resized after show") << int(kResizedAfterShow);
        QTest::newRow("moved after show") << int(kMovedAfterShow);
        QTest::newRow("content shrunk inside a widget of fixed size") << int(kShrunkInside);
    }
    void shadowLooksLikeTheEffect() {
        QFETCH(int, card);
        const QImage plain = Picture(card, kNoShadow);
        const QImage effect = Picture(card, kEffect);
        const QImage cached = Picture(card, kCached);
        QVERIFY(MaxDifference(plain, effect) > 0);  // the case casts a visible shadow
        const int difference = MaxDifference(effect, cached);
        QVERIFY2(difference <= kTolerance, qPrintable(QString::number(difference)));
    }

    // A second call keeps one shadow, and the shadow goes with its widget.
    void shadowIsSingleAndFollowsItsWidget() {
        const QImage once = Picture(kRoundedStrip, kCached);
        QCOMPARE(MaxDifference(Picture(kRoundedStrip, kCachedTwice), once), 0);
        const QImage plainHidden = Picture(kRoundedStrip, kNoShadow, kHideAfterShow);
        QCOMPARE(MaxDifference(Picture(kRoundedStrip, kCached, kHideAfterShow), plainHidden), 0);
        QCOMPARE(MaxDifference(Picture(kRoundedStrip, kCached, kHideBeforeShow), plainHidden), 0);

        QWidget host;
        auto* card = new QFrame();
        Styles::SetShadow(card);  // before it has a parent, as widgets that shade themselves
        auto* layout = new QVBoxLayout(&host);
        layout->addWidget(card);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QPointer<QWidget> shadow;
        for (QWidget* w : host.findChildren<QWidget*>()) {
            if (w != card) {
                shadow = w;
            }
        }
        QVERIFY(shadow != nullptr);
        QVERIFY(shadow->isVisible());
        QCOMPARE(shadow->geometry(), card->geometry().adjusted(-8, -4, 8, 12));
        QVERIFY(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
        delete card;
        QVERIFY(shadow.isNull());
    }

    // A resource's icon is read once and shared, with the pictures a fresh icon gives.
    void iconIsSharedAndLooksAsRead() {
        const QString path = ":/branch/icons/about.png";
        const QIcon first = Styles::Icon(path);
        QVERIFY(!first.isNull());
        QCOMPARE(Styles::Icon(path).cacheKey(), first.cacheKey());
        QCOMPARE(Styles::Icon(path).pixmap(QSize(18, 18)).toImage(),
                 QIcon(path).pixmap(QSize(18, 18)).toImage());
        QVERIFY(Styles::Icon(":/branch/icons/expand-up.png").cacheKey() != first.cacheKey());
        QVERIFY(Styles::Icon(":/branch/icons/no-such.png").availableSizes().isEmpty());
    }
};

QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
