#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include "branch/card_shadow.h"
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

    // The shadow of the styles is the card shadow: one, however often it is asked for.
    void setShadowCastsOneCardShadow() {
        QWidget host;
        auto* card = new QFrame(&host);
        Styles::SetShadow(card);
        Styles::SetShadow(card);
        Sorvane::Branch::CardShadow::Cast(card);
        QCOMPARE(host.findChildren<QWidget*>().size(), 2);
        const QWidget* shadow = host.findChild<QWidget*>("sorvaneShadow");
        QVERIFY(shadow != nullptr);
        QVERIFY(shadow != card);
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
