/*
 * Checks the process-wide state that GlobalHolder hands out by reference: its defaults, writes
 * through the accessors, and what a task on the worker sees. Slots run in declaration order and
 * share that state, so the defaults have to be checked before anything writes to it.
 */
#include <QtTest>

#include <atomic>
#include <thread>

#include "core/global_holder.h"

using Sorvane::Core::GlobalHolder;
using Sorvane::Core::InstallKitType;
using Sorvane::Core::WebBrowser;

class TstGlobalHolder : public QObject {
    Q_OBJECT
private slots:
    void defaultsBeforeStartUp() {
        QVERIFY(GlobalHolder::Guid().empty());
        QVERIFY(GlobalHolder::Fingerprint().empty());
        QVERIFY(GlobalHolder::DataDir().empty());
        QVERIFY(GlobalHolder::DownloadDir().empty());
        QVERIFY(GlobalHolder::CfgJsonUrl().empty());
        QVERIFY(GlobalHolder::LogsSendingUrl().empty());
        QVERIFY(!GlobalHolder::ChosenWebBrowser());
        QVERIFY(!GlobalHolder::ChosenCert());
        QVERIFY(!GlobalHolder::AdminRigths());
        QVERIFY(GlobalHolder::App() == nullptr);
        QCOMPARE(GlobalHolder::ChosenInstallKit(), InstallKitType::kCryptoPro);
        QCOMPARE(GlobalHolder::ChosenWebBrowserForInstalling(), WebBrowser::Type::kNone);
        QCOMPARE(GlobalHolder::ChosenCertType(), 0);
    }

    void writesThroughAccessorsStick() {
        GlobalHolder::Guid() = "run-1";
        GlobalHolder::DataDir() = "/tmp/x";
        GlobalHolder::ChosenCertType() = 2;
        QCOMPARE(GlobalHolder::Guid(), std::string("run-1"));
        QCOMPARE(GlobalHolder::DataDir(), std::filesystem::path("/tmp/x"));
        QCOMPARE(GlobalHolder::ChosenCertType(), 2);
        // Equal addresses show that both calls return the same worker, not a new one each time.
        QCOMPARE(&GlobalHolder::GetWorker(), &GlobalHolder::GetWorker());
    }

    // A kit written before posting is what the posted task reads.
    void kitSeenByPostedTask() {
        auto& worker = GlobalHolder::GetWorker();
        worker.Start();
        GlobalHolder::ChosenInstallKit() = InstallKitType::kJacartaWeb;
        // Starts at a value the task does not store, so the wait below cannot pass before the task
        // has run.
        std::atomic<int> seen{-1};
        worker.Post([&] { seen = static_cast<int>(GlobalHolder::ChosenInstallKit()); });
        // Keeps polling until the task has stored the kit or the time limit runs out; 6 is
        // kJacartaWeb as an integer.
        QTRY_COMPARE(seen.load(), 6);
        worker.Stop();
    }
};

QTEST_GUILESS_MAIN(TstGlobalHolder)
#include "tst_global_holder.moc"
