#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "branch/pkg_status_widget.h"
#include "branch_test_support.h"

using Sorvane::Branch::PkgStatusWidget;
using namespace Sorvane::Branch::Testing;

namespace {

const QString kName = QStringLiteral("КриптоПро CSP");

// The visible parts of the row of `name`, found through its text label.
struct Row {
    QLabel* icon = nullptr;
    QLabel* text = nullptr;
    QPushButton* button = nullptr;
};

QList<QFrame*> Rows(const PkgStatusWidget& list) {
    return list.findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
}

Row RowAt(QFrame* frame) {
    Row row;
    const QList<QLabel*> labels = frame->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        (label->width() == 24 && label->height() == 24 && label->text().isEmpty() ? row.icon
                                                                                  : row.text) =
            label;
    }
    row.button = frame->findChild<QPushButton*>();
    return row;
}

Row FindRow(const PkgStatusWidget& list, int index = 0) {
    const QList<QFrame*> rows = Rows(list);
    return index < rows.size() ? RowAt(rows[index]) : Row();
}

enum class Icon { kWaiting, kFailed, kSuccess, kLoader };

bool Shows(const QLabel* label, Icon icon) {
    const QSize size(24, 24);
    switch (icon) {
        case Icon::kWaiting:
            return ShowsIcon(label, ":/branch/icons/waiting.png", size) && !label->movie();
        case Icon::kFailed:
            return ShowsIcon(label, ":/branch/icons/failed.png", size) && !label->movie();
        case Icon::kSuccess:
            return ShowsIcon(label, ":/branch/icons/success.png", size) && !label->movie();
        case Icon::kLoader:
            return ShowsLoader(label);
    }
    return false;
}

}  // namespace

Q_DECLARE_METATYPE(Icon)

class TestPkgStatusWidget : public QObject {
    Q_OBJECT

private slots:
    void newRowWaitsInGrey() {
        PkgStatusWidget list;
        list.AddPkg(kName);
        const Row row = FindRow(list);
        QVERIFY(row.text != nullptr && row.icon != nullptr && row.button != nullptr);
        QVERIFY(Shows(row.icon, Icon::kWaiting));
        QCOMPARE(row.text->text(), kName);
        QVERIFY(!row.text->isEnabled());
        QVERIFY(row.button->isHidden());
        QCOMPARE(row.button->text(), QString("Обновить"));
        QCOMPARE(row.text->width(), 260);
        QVERIFY(row.text->wordWrap());
    }

    void eachStateShowsItsIconAndText_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<Icon>("icon");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("updateShown");
        QTest::newRow("0 waiting") << 0 << Icon::kWaiting << kName << false << false;
        QTest::newRow("1 checking") << 1 << Icon::kLoader << "Проверка " + kName << true << false;
        QTest::newRow("2 not found") << 2 << Icon::kFailed << "Не нашли " + kName << true << false;
        QTest::newRow("3 need update")
            << 3 << Icon::kFailed << "Пожалуйста обновите " + kName << true << true;
        QTest::newRow("4 found") << 4 << Icon::kSuccess << "Нашли " + kName << true << false;
        QTest::newRow("5 installing")
            << 5 << Icon::kLoader << "Установка " + kName << true << false;
        QTest::newRow("6 downloading")
            << 6 << Icon::kLoader << "Загрузка " + kName + "\n(загрузка 42%)" << true << false;
        QTest::newRow("7 download failed")
            << 7 << Icon::kFailed << "Не удалось загрузить " + kName << true << false;
        QTest::newRow("8 install failed")
            << 8 << Icon::kFailed << "Не удалось установить " + kName << true << false;
        QTest::newRow("9 installed")
            << 9 << Icon::kSuccess << "Установили " + kName << true << false;
        QTest::newRow("10 configure failed")
            << 10 << Icon::kFailed << "Не удалось настроить " + kName << true << false;
        QTest::newRow("11 failed") << 11 << Icon::kFailed << kName << true << false;
        QTest::newRow("12 succeeded") << 12 << Icon::kSuccess << kName << true << false;
    }
    void eachStateShowsItsIconAndText() {
        QFETCH(int, status);
        QFETCH(Icon, icon);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(bool, updateShown);
        PkgStatusWidget list;
        list.AddPkg(kName);
        // Start from the state with the button shown, so that hiding it is seen too.
        list.SetStatus(kName, PkgStatusWidget::kNeedUpdate, 0);
        list.SetStatus(kName, static_cast<PkgStatusWidget::Status>(status), 42);
        const Row row = FindRow(list);
        QVERIFY(Shows(row.icon, icon));
        QCOMPARE(row.text->text(), text);
        QCOMPARE(row.text->isEnabled(), enabled);
        QCOMPARE(!row.button->isHidden(), updateShown);
    }

    void valueAboveTwelveOnlyEnablesTheText() {
        PkgStatusWidget list;
        list.AddPkg(kName);
        list.SetStatus(kName, static_cast<PkgStatusWidget::Status>(13), 0);
        const Row row = FindRow(list);
        QVERIFY(Shows(row.icon, Icon::kWaiting));
        QCOMPARE(row.text->text(), kName);
        QVERIFY(row.text->isEnabled());
    }

    void percentUpdatesKeepOneRunningLoader() {
        PkgStatusWidget list;
        list.AddPkg(kName);
        list.SetStatus(kName, PkgStatusWidget::kDownloading, 10);
        const Row row = FindRow(list);
        QPointer<QMovie> loader = row.icon->movie();
        QVERIFY(loader);
        QSignalSpy started(loader.data(), &QMovie::started);
        for (int percent : {55, 99, 150}) {
            list.SetStatus(kName, PkgStatusWidget::kDownloading, percent);
            QCOMPARE(row.icon->movie(), loader.data());
            QCOMPARE(row.text->text(),
                     QString("Загрузка %1\n(загрузка %2%)").arg(kName).arg(percent));
        }
        QCOMPARE(started.count(), 0);
        QCOMPARE(loader->state(), QMovie::Running);
        // The animation advances over the percent updates.
        const int frame = loader->currentFrameNumber();
        QTRY_VERIFY(loader->currentFrameNumber() != frame);

        // Another loader state starts a new animation and drops the old one.
        list.SetStatus(kName, PkgStatusWidget::kInstalling, 0);
        QVERIFY(loader.isNull());
        QVERIFY(Shows(row.icon, Icon::kLoader));
    }

    void downloadAfterWaitingShowsTheLoaderAgain() {
        PkgStatusWidget list;
        list.AddPkg(kName);
        list.SetStatus(kName, PkgStatusWidget::kDownloading, 30);
        list.SetStatus(kName, PkgStatusWidget::kWaiting, 0);
        list.SetStatus(kName, PkgStatusWidget::kDownloading, 40);
        QVERIFY(Shows(FindRow(list).icon, Icon::kLoader));
    }

    void secondAddAndUnknownNamesChangeNothing() {
        PkgStatusWidget list;
        list.AddPkg(kName);
        list.SetStatus(kName, PkgStatusWidget::kFound, 0);
        list.AddPkg(kName);
        list.SetStatus("Рутокен", PkgStatusWidget::kInstalled, 0);
        QCOMPARE(Rows(list).size(), 1);
        const Row row = FindRow(list);
        QVERIFY(Shows(row.icon, Icon::kSuccess));
        QCOMPARE(row.text->text(), "Нашли " + kName);
        QVERIFY(row.text->isEnabled());
    }

    void rowsStandInTheOrderAdded() {
        PkgStatusWidget list;
        const QStringList names = {"Соединение с интернетом", "Яблоко", "Антон", "Корневые"};
        for (const QString& name : names) {
            list.AddPkg(name);
        }
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QList<QFrame*> rows = Rows(list);
        QCOMPARE(rows.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(RowAt(rows[i]).text->text(), names[i]);
            if (i > 0) {
                QVERIFY(rows[i]->y() > rows[i - 1]->y());
            }
        }
    }

    void updateButtonEmitsTheRowName() {
        PkgStatusWidget list;
        list.AddPkg("A");
        list.AddPkg(kName);
        list.SetStatus(kName, PkgStatusWidget::kNeedUpdate, 0);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy spy(&list, &PkgStatusWidget::UpdateClicked);
        QTest::mouseClick(FindRow(list, 1).button, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), kName);
    }

    void markupInANameIsShownAsText() {
        const QString name = "<b>Плагин</b><img src=\"file:///etc/passwd\">";
        PkgStatusWidget list;
        list.AddPkg(name);
        list.SetStatus(name, PkgStatusWidget::kNotFound, 0);
        const Row row = FindRow(list);
        QCOMPARE(row.text->textFormat(), Qt::PlainText);
        QCOMPARE(row.text->text(), "Не нашли " + name);
    }
};

QTEST_MAIN(TestPkgStatusWidget)
#include "tst_pkg_status_widget.moc"
