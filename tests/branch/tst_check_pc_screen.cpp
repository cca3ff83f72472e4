// The workflow screen's own rules, driven through a real bridge whose signals the test emits
// itself: the engine-status-to-row mapping, and the reports the screen must not take.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "branch/check_pc_screen.h"
#include "branch/click_guard.h"
#include "branch/pkg_status_widget.h"
#include "core/global_holder.h"
#include "core/worker.h"
#include "qdependent/application.h"
#include "qdependent/core_connector.h"
#include "qdependent/resource_loader.h"
#include "tests/support/http_server.h"
#include "tests/support/test_log.h"

using namespace Sorvane;
using Status = Core::Status;

namespace {

const QString kConnection = QStringLiteral("Соединение с интернетом");
const QString kNoConnection =
    QStringLiteral("Установите соединение с Интернетом и запустите проверку заново");

// A screen in the state "No connection": its list holds the connection row and the warning
// note is shown.
struct Screen {
    Screen() : bridge(std::make_shared<QDependent::CoreConnector>()) {
        widget.SetCoreConnector(bridge);
        widget.show();
    }
    QPushButton* Button(const char* name) { return widget.findChild<QPushButton*>(name); }
    QLabel* Note(int index) {
        auto* frame = widget.findChild<QWidget*>(QStringLiteral("messagePopupFrame"));
        return frame->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).value(index);
    }
    QString Row() {
        auto* list = widget.findChild<Branch::PkgStatusWidget*>();
        if (!list)
            return QString();
        for (QLabel* label : list->findChildren<QLabel*>())
            if (label->wordWrap())
                return label->text();
        return QString();
    }
    bool NoConnection() {
        // The button has just been shown: it takes clicks once the double-click interval is
        // over.
        if (!QTest::qWaitFor(
                [&] { return Branch::ClickGuard::TakesClicks(Button("startCheckingButton")); }))
            return false;
        QTest::mouseClick(Button("startCheckingButton"), Qt::LeftButton);
        return QTest::qWaitFor([&] { return Note(1)->isVisible(); }, 30000) &&
               Note(1)->text() == kNoConnection;
    }

    std::shared_ptr<QDependent::CoreConnector> bridge;
    Branch::CheckPCScreen widget;
};

}  // namespace

class TestCheckPCScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QDependent::ResourceLoader::RegisterMetatypes();
        dataDir_ = Test::UseTempDataDir();
        QVERIFY(dataDir_);
        QVERIFY(server_.Start());
        server_.SetStatus(QStringLiteral("/config"), 503);
        Core::GlobalHolder::CfgJsonUrl() = server_.Url(QStringLiteral("/config")).toStdString();
    }

    void statusToRow_data() {
        QTest::addColumn<Status>("status");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("hidesWarning");
        const QString n = kConnection;
        QTest::newRow("0 success") << Status::kSuccess << 0 << "Установили " + n << true;
        QTest::newRow("1 download failed")
            << Status::kDownloadFailed << 0 << "Не удалось загрузить " + n << false;
        QTest::newRow("2 install failed")
            << Status::kInstallFailed << 0 << "Не удалось установить " + n << true;
        QTest::newRow("3 installing") << Status::kInstalling << 0 << "Установка " + n << false;
        QTest::newRow("4 configure failed")
            << Status::kConfigureFailed << 0 << "Не удалось настроить " + n << true;
        QTest::newRow("5 downloading 0%")
            << Status::kDownloading << 0 << "Загрузка " + n + "\n(загрузка 0%)" << false;
        QTest::newRow("5 downloading 42%")
            << Status::kDownloading << 42 << "Загрузка " + n + "\n(загрузка 42%)" << false;
        QTest::newRow("5 downloading 99%")
            << Status::kDownloading << 99 << "Загрузка " + n + "\n(загрузка 99%)" << false;
        QTest::newRow("5 downloading 100% is installing")
            << Status::kDownloading << 100 << "Установка " + n << false;
        QTest::newRow("5 downloading 140% is installing")
            << Status::kDownloading << 140 << "Установка " + n << false;
        QTest::newRow("6 not found") << Status::kNotFound << 0 << "Не нашли " + n << false;
        QTest::newRow("7 found") << Status::kFound << 0 << "Нашли " + n << false;
        QTest::newRow("unknown value changes nothing")
            << static_cast<Status>(42) << 0 << "Не нашли " + n << false;
    }

    void statusToRow() {
        QFETCH(Status, status);
        QFETCH(int, percent);
        QFETCH(QString, row);
        QFETCH(bool, hidesWarning);
        Screen screen;
        QVERIFY(screen.NoConnection());
        QCOMPARE(screen.Row(), QStringLiteral("Не нашли ") + kConnection);
        screen.bridge->EmitPkgStatusUpdated(kConnection, status, percent);
        QCOMPARE(screen.Row(), row);
        QCOMPARE(screen.Note(1)->isVisible(), !hidesWarning);
    }

    // Results that belong to no request of this screen change nothing.
    void strayResultsAreIgnored() {
        Screen screen;
        // While the kit choice is shown.
        screen.bridge->EmitPkgsChecked(true);
        screen.bridge->EmitPkgsConfigured(true);
        screen.bridge->EmitRootCertsInstalled(true);
        screen.bridge->EmitRootCertsChecked(true);
        screen.bridge->EmitCfgDownloaded();
        QVERIFY(screen.Button("startCheckingButton")->isVisible());
        QVERIFY(!screen.Button("finishConfigureButton")->isVisible());
        QCOMPARE(screen.Row(), QString());

        // With a list shown but no check and no configuration under way.
        QVERIFY(screen.NoConnection());
        screen.bridge->EmitPkgsChecked(true);
        screen.bridge->EmitPkgsChecked(false);
        screen.bridge->EmitRootCertsChecked(true);
        screen.bridge->EmitPkgsConfigured(true);
        QVERIFY(!screen.Button("finishConfigureButton")->isVisible());
        QVERIFY(!screen.Button("startConfigureButton")->isVisible());
        QVERIFY(!screen.Note(0)->isVisible());
        QCOMPARE(screen.Note(1)->text(), kNoConnection);
        QVERIFY(!screen.widget.GetIsConfiguring());
    }

    void cleanupTestCase() {
        auto& worker = Core::GlobalHolder::GetWorker();
        auto done = std::make_shared<std::atomic<bool>>(false);
        worker.Post([done] { *done = true; }, false);
        QTRY_VERIFY_WITH_TIMEOUT(done->load(), 30000);
    }

private:
    std::unique_ptr<QTemporaryDir> dataDir_;
    Test::HttpServer server_;
};

int main(int argc, char** argv) {
    QDependent::Application app(argc, argv);
    TestCheckPCScreen test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_check_pc_screen.moc"
