#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

#include "branch/card_shadow.h"
#include "tests/support/image_compare.h"

using Sorvane::Branch::CardShadow;

namespace {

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
// The strongest shadow is 18 levels deep and a shadow one pixel off differs by 4 levels or
// more, so the rounding allowed (painting through the effect's pixmap rounds by one) still
// tells a wrong shadow.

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
        CardShadow::Cast(shaded);
        if (shadow == kCachedTwice) {
            CardShadow::Cast(shaded);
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

// The largest channel difference between two pictures of the host.
int MaxDifference(const QImage& a, const QImage& b) {
    const Sorvane::Test::ImageDifference difference = Sorvane::Test::CompareImages(a, b);
    return difference.comparable ? difference.worst : 256;
}

}  // namespace

class TestCardShadow : public QObject {
    Q_OBJECT

private slots:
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
        const Sorvane::Test::ImageDifference difference =
            Sorvane::Test::CompareImages(cached, effect);
        QVERIFY2(difference.Matches(), qPrintable(difference.Describe()));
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
        CardShadow::Cast(card);  // before it has a parent, as widgets that shade themselves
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
};

QTEST_MAIN(TestCardShadow)
#include "tst_card_shadow.moc"
