#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "branch/install_kit_widget.h"
#include "branch/kit_selection_widget.h"
#include "branch_test_support.h"

using Sorvane::Branch::InstallKitWidget;
using Sorvane::Branch::KitSelectionWidget;
using Sorvane::Core::InstallKitType;
using namespace Sorvane::Branch::Testing;

namespace {

const QString kHeaderNormal =
    "QPushButton {background: #FFFFFF;border-style: solid;border-width: "
    "1px;border-top-right-radius: 3px;border-top-left-radius: 3px;border-bottom-right-radius: "
    "0px;border-bottom-left-radius: 0px;border-color: #DDE2E8;}";
const QString kHeaderSelected =
    "QPushButton {background: #FFFFFF;border-style: solid;border-width: "
    "1px;border-top-right-radius: 3px;border-top-left-radius: 3px;border-bottom-right-radius: "
    "0px;border-bottom-left-radius: 0px;border-color: #0A7CFF;}";
const QString kTileNew =
    "QPushButton {background: #FAFBFC;border-style: solid;border-width: 1px;border-radius: "
    "0px;border-color: #DDE2E8;}";
const QString kTileChosen =
    "QPushButton {background: #FAFBFC;border-style: solid;border-width: "
    "2px;border-top-right-radius: 0px;border-top-left-radius: 0px;border-bottom-right-radius: "
    "3px;border-bottom-left-radius: 3px;border-color: #0A7CFF;}";
const QString kTileUnchosen =
    "QPushButton {border-right: 1px solid #DDE2E8;border-left: none;border-top: "
    "none;border-bottom: none;}";
const QString kHeaderTitle = "font-family: Ubuntu;font-size: 14px;font-weight: 500;color: #072D57;";

const QString kTipR =
    "При работе с защищёнными носителями Рутокен\nрекомендуется установить драйверы Рутокен";
const QString kTipJ =
    "При работе с защищёнными носителями Jacarta\nрекомендуется установить Единый Клиент "
    "Jacarta";
const QString kTipN =
    "При работе с носителями других производителей установка\nдрайверов не "
    "требуется.\nДрайверы Рутокен и Единый клиент Jacarta позволяют\nпросматривать "
    "сертификаты, хранящиеся на защищенных\nносителях, удобно менять PIN-коды и очищать "
    "носители.\nВыполнять эти действия через интерфейс криптопровайдера\nне удобно.";

const QStringList kCellTitles = {"Крипто ПРО CSP", "Рутокен", "Jacarta"};

// The chooser as the user sees it: cells by title, each with its header and tiles.
class Chooser {
public:
    Chooser() {
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }

    InstallKitWidget* Cell(int index) {
        const auto cells = widget.findChildren<InstallKitWidget*>();
        for (InstallKitWidget* cell : cells) {
            if (HeaderTitle(cell)->text() == kCellTitles[index]) {
                return cell;
            }
        }
        return nullptr;
    }
    static QPushButton* Header(InstallKitWidget* cell) {
        for (QPushButton* b : cell->findChildren<QPushButton*>()) {
            if (b->size() == QSize(516, 40)) {
                return b;
            }
        }
        return nullptr;
    }
    static QLabel* HeaderTitle(InstallKitWidget* cell) {
        return Header(cell)->findChild<QLabel*>();
    }
    static QPushButton* ExpandButton(InstallKitWidget* cell) {
        return Header(cell)->findChild<QPushButton*>();
    }
    static QFrame* Options(InstallKitWidget* cell) {
        return cell->findChild<QFrame*>("optionsFrame_");
    }
    static QList<QPushButton*> Tiles(InstallKitWidget* cell) {
        return Options(cell)->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    }
    static QPushButton* Tile(InstallKitWidget* cell, const QString& title) {
        for (QPushButton* tile : Tiles(cell)) {
            for (QLabel* label : tile->findChildren<QLabel*>()) {
                if (label->text() == title) {
                    return tile;
                }
            }
        }
        return nullptr;
    }

    void ClickHeader(int cell) { QTest::mouseClick(Header(Cell(cell)), Qt::LeftButton); }
    void ClickTile(int cell, const QString& title) {
        QPushButton* tile = Tile(Cell(cell), title);
        QVERIFY2(tile != nullptr, qPrintable(title));
        QVERIFY(tile->isVisible());
        QTest::mouseClick(tile, Qt::LeftButton);
    }
    int Kit() { return static_cast<int>(widget.GetInstallKit()); }

    KitSelectionWidget widget;
};

}  // namespace

class TestKitSelectionWidget : public QObject {
    Q_OBJECT

private slots:
    void opensWithTheCryptoProviderAndRutokenDrivers() {
        Chooser c;
        QCOMPARE(c.Kit(), 1);
        QCOMPARE(c.widget.GetSelectedCell(), c.Cell(0));
        std::unique_ptr<QLabel> title(c.widget.GetSelectedCell()->GetHeaderTitle());
        QCOMPARE(title->text(), QString("Крипто ПРО CSP"));
        QCOMPARE(title->styleSheet(), kHeaderTitle);
        QVERIFY(title->parent() == nullptr);

        QCOMPARE(Chooser::Header(c.Cell(0))->styleSheet(), kHeaderSelected);
        QVERIFY(Chooser::Options(c.Cell(0))->isVisible());
        QCOMPARE(Chooser::ExpandButton(c.Cell(0))->icon().pixmap(13, 13).toImage(),
                 IconImage(":/branch/icons/expand-up.png", {13, 13}));
        for (int i : {1, 2}) {
            QCOMPARE(Chooser::Header(c.Cell(i))->styleSheet(), kHeaderNormal);
            QVERIFY(!Chooser::Options(c.Cell(i))->isVisible());
        }
        const QList<QPushButton*> tiles = Chooser::Tiles(c.Cell(0));
        QCOMPARE(tiles.size(), 3);
        QCOMPARE(Chooser::Tile(c.Cell(0), "+ Драйверы Рутокен")->styleSheet(), kTileChosen);
        QCOMPARE(Chooser::Tile(c.Cell(0), "+ Единый Клиент Jacarta")->styleSheet(), kTileNew);
        QCOMPARE(Chooser::Tile(c.Cell(0), "Без драйверов")->styleSheet(), kTileNew);
        // The cells stand top to bottom in their order.
        QVERIFY(c.Cell(0)->y() < c.Cell(1)->y());
        QVERIFY(c.Cell(1)->y() < c.Cell(2)->y());
    }

    void eachTileGivesItsKit_data() {
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<int>("kit");
        QTest::newRow("csp + rutoken") << 0 << "+ Драйверы Рутокен" << 1;
        QTest::newRow("csp + jacarta") << 0 << "+ Единый Клиент Jacarta" << 2;
        QTest::newRow("csp alone") << 0 << "Без драйверов" << 0;
        QTest::newRow("rutoken full") << 1 << "+ Драйверы Рутокен" << 3;
        QTest::newRow("rutoken plugin") << 1 << "Без драйверов" << 4;
        QTest::newRow("jacarta full") << 2 << "+ Единый Клиент Jacarta" << 5;
        QTest::newRow("jacarta web") << 2 << "Без драйверов" << 6;
    }
    void eachTileGivesItsKit() {
        QFETCH(int, cell);
        QFETCH(QString, tile);
        QFETCH(int, kit);
        Chooser c;
        if (cell != 0) {
            c.ClickHeader(cell);
        }
        c.ClickTile(cell, tile);
        QCOMPARE(c.Kit(), kit);
        QCOMPARE(c.widget.GetSelectedCell(), c.Cell(cell));
        QCOMPARE(Chooser::Tile(c.Cell(cell), tile)->styleSheet(), kTileChosen);
        QCOMPARE(c.widget.GetSelectedCell()->GetActiveSubCellTitle(), tile);
        // The card's picture: the tile's card for the kits with drivers, none without.
        std::unique_ptr<QLabel> picture(c.widget.GetSelectedCell()->GetSelectedSubCellIcon());
        QCOMPARE(picture->size(), QSize(35, 18));
        QCOMPARE(picture->pixmap(Qt::ReturnByValue).isNull(), tile == "Без драйверов");
    }

    void collapsingTheSelectedCellKeepsTheKit() {
        Chooser c;
        c.ClickTile(0, "+ Единый Клиент Jacarta");
        QSignalSpy clicks(c.Cell(0), &InstallKitWidget::selectCellClick);
        c.ClickHeader(0);
        QCOMPARE(clicks.count(), 1);
        QVERIFY(!Chooser::Options(c.Cell(0))->isVisible());
        QCOMPARE(Chooser::Header(c.Cell(0))->styleSheet(), kHeaderSelected);
        QCOMPARE(Chooser::ExpandButton(c.Cell(0))->icon().pixmap(13, 13).toImage(),
                 IconImage(":/branch/icons/expand-down.png", {13, 13}));
        QCOMPARE(c.Kit(), 2);
        QCOMPARE(c.widget.GetSelectedCell(), c.Cell(0));

        // The expand button toggles it back open.
        QTest::mouseClick(Chooser::ExpandButton(c.Cell(0)), Qt::LeftButton);
        QCOMPARE(clicks.count(), 2);
        QVERIFY(Chooser::Options(c.Cell(0))->isVisible());
        QCOMPARE(Chooser::ExpandButton(c.Cell(0))->icon().pixmap(13, 13).toImage(),
                 IconImage(":/branch/icons/expand-up.png", {13, 13}));
        QCOMPARE(c.Kit(), 2);
    }

    void cellsRememberTheirChoice() {
        Chooser c;
        c.ClickHeader(1);
        QCOMPARE(c.Kit(), 3);  // first selection chooses the first tile
        // The cell that lost the selection: collapsed, its chosen tile shows a right border
        // only, unlike the tiles that were never chosen.
        QVERIFY(!Chooser::Options(c.Cell(0))->isVisible());
        QCOMPARE(Chooser::Header(c.Cell(0))->styleSheet(), kHeaderNormal);
        QCOMPARE(Chooser::Tile(c.Cell(0), "+ Драйверы Рутокен")->styleSheet(), kTileUnchosen);
        QCOMPARE(Chooser::Tile(c.Cell(0), "Без драйверов")->styleSheet(), kTileNew);

        c.ClickTile(1, "Без драйверов");
        QCOMPARE(c.Kit(), 4);
        QCOMPARE(Chooser::Tile(c.Cell(1), "+ Драйверы Рутокен")->styleSheet(), kTileUnchosen);
        c.ClickHeader(2);
        QCOMPARE(c.Kit(), 5);
        c.ClickHeader(1);
        QCOMPARE(c.Kit(), 4);
        QCOMPARE(Chooser::Tile(c.Cell(1), "Без драйверов")->styleSheet(), kTileChosen);
        QVERIFY(Chooser::Options(c.Cell(1))->isVisible());
        for (int i : {0, 2}) {
            QVERIFY(!Chooser::Options(c.Cell(i))->isVisible());
        }
    }

    void tilesCarryTheirTitlesBadgesTipsAndPictures() {
        Chooser c;
        struct Expected {
            int cell;
            QString title;
            QSize size;
            QString tip;
            const char* picture;  // null: none
        };
        const Expected tiles[] = {
            {0, "+ Драйверы Рутокен", {172, 90}, kTipR, ":/branch/icons/smartcard-rutoken.png"},
            {0,
             "+ Единый Клиент Jacarta",
             {172, 90},
             kTipJ,
             ":/branch/icons/smartcard-jacarta.png"},
            {0, "Без драйверов", {172, 90}, kTipN, nullptr},
            {1, "+ Драйверы Рутокен", {258, 90}, kTipR, ":/branch/icons/smartcard-rutoken.png"},
            {1, "Без драйверов", {258, 90}, kTipN, nullptr},
            {2,
             "+ Единый Клиент Jacarta",
             {258, 90},
             kTipJ,
             ":/branch/icons/smartcard-jacarta.png"},
            {2, "Без драйверов", {258, 90}, kTipN, nullptr},
        };
        for (const Expected& e : tiles) {
            QPushButton* tile = Chooser::Tile(c.Cell(e.cell), e.title);
            QVERIFY2(tile != nullptr, qPrintable(e.title));
            QCOMPARE(tile->size(), e.size);
            QCOMPARE(tile->cursor().shape(), Qt::PointingHandCursor);
            bool hasBadge = false;
            bool hasTip = false;
            bool hasPicture = false;
            for (QLabel* label : tile->findChildren<QLabel*>()) {
                hasBadge = hasBadge || label->text() == "Не рекомендуем";
                if (!label->toolTip().isEmpty()) {
                    QCOMPARE(label->toolTip(), e.tip);
                    QVERIFY(ShowsIcon(label, ":/branch/icons/about.png", {18, 18}));
                    hasTip = true;
                }
                if (label->size() == QSize(35, 18)) {
                    QVERIFY(e.picture != nullptr);
                    QVERIFY(ShowsIcon(label, e.picture, {35, 18}));
                    hasPicture = true;
                }
            }
            QCOMPARE(hasBadge, e.picture == nullptr);
            QVERIFY(hasTip);
            QCOMPARE(hasPicture, e.picture != nullptr);
        }
        // Each cell's tiles fill its 516-pixel row exactly.
        for (int i = 0; i < 3; ++i) {
            int width = 0;
            for (QPushButton* tile : Chooser::Tiles(c.Cell(i))) {
                width += tile->width();
            }
            QCOMPARE(width, 516);
        }
    }

    void cellTypeAndSetInstallKitMoveOnlyTheSelection_data() {
        QTest::addColumn<int>("kit");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("reported");  // GetInstallKit afterwards, nothing else clicked
        QTest::newRow("0") << 0 << 0 << 1;
        QTest::newRow("1") << 1 << 0 << 1;
        QTest::newRow("2") << 2 << 0 << 1;
        QTest::newRow("3 (never selected: the plug-in kit)") << 3 << 1 << 4;
        QTest::newRow("4") << 4 << 1 << 4;
        QTest::newRow("5 (never selected: no kit)") << 5 << 2 << 10;
        QTest::newRow("6") << 6 << 2 << 10;
        QTest::newRow("7, offered by no tile") << 7 << 0 << 1;
        QTest::newRow("42") << 42 << 0 << 1;
    }
    void cellTypeAndSetInstallKitMoveOnlyTheSelection() {
        QFETCH(int, kit);
        QFETCH(int, cell);
        QFETCH(int, reported);
        Chooser c;
        const auto type = static_cast<InstallKitType>(kit);
        QCOMPARE(int(c.widget.GetCellType(type)), cell);
        c.widget.SetInstallKit(type);
        QCOMPARE(c.widget.GetSelectedCell(), c.Cell(cell));
        QCOMPARE(c.Kit(), reported);
        // No look changed.
        QCOMPARE(Chooser::Header(c.Cell(0))->styleSheet(), kHeaderSelected);
        QVERIFY(Chooser::Options(c.Cell(0))->isVisible());
    }

    void cellWithoutTilesHasNoExpandButton() {
        InstallKitWidget cell("Пустая");
        cell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cell));
        QVERIFY(!Chooser::ExpandButton(&cell)->isVisible());
        QSignalSpy clicks(&cell, &InstallKitWidget::selectCellClick);
        QTest::mouseClick(Chooser::Header(&cell), Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(Chooser::Header(&cell)->styleSheet(), kHeaderSelected);
        QVERIFY(cell.IsActive());
        QCOMPARE(int(cell.GetSelectedSubCellType()), 10);
        QCOMPARE(cell.GetActiveSubCellTitle(), QString());
        std::unique_ptr<QLabel> picture(cell.GetSelectedSubCellIcon());
        QCOMPARE(picture->size(), QSize(35, 18));
        QVERIFY(picture->pixmap(Qt::ReturnByValue).isNull());

        cell.AddSubCell("Плитка", {258, 90}, "подсказка", InstallKitType::kJacartaWeb, std::nullopt,
                        false);
        QVERIFY(Chooser::ExpandButton(&cell)->isVisible());
    }
};

QTEST_MAIN(TestKitSelectionWidget)
#include "tst_kit_selection_widget.moc"
