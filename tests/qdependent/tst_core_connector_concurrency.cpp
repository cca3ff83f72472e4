// The engine bridge's shared state under two threads (run under ThreadSanitizer): the
// configuration pointer replaced on the worker while the GUI thread reads it, and the
// combined result of a batch posted while a task of the earlier batch still runs.
#include <QtTest>

#include <memory>

#include "core/configuration.h"
#include "core/global_holder.h"
#include "core/status.h"
#include "qdependent/core_connector.h"
#include "tests/qdependent/bridge_harness.h"

using Sorvane::Core::GlobalHolder;
using Sorvane::Core::InstallKitType;
using Sorvane::Core::Status;
using Sorvane::QDependent::CoreConnector;
using namespace Sorvane::Test;

class TstCoreConnectorConcurrency : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(world_.Start()); }
    void cleanupTestCase() { world_.Stop(); }

    // Downloads replace the configuration one after the other while this thread keeps taking
    // it and reading its package lists.
    void downloadReplacesConfigurationWhileRead() {
        auto bridge = std::make_shared<CoreConnector>();
        SignalLog log(bridge.get());
        constexpr int kDownloads = 20;
        for (int i = 0; i < kDownloads; ++i) {
            bridge->DownloadCfg();
        }
        std::shared_ptr<Sorvane::Core::Configuration> previous;
        int replaced = 0;
        QElapsedTimer timer;
        timer.start();
        while (log.Events().size() < kDownloads && timer.elapsed() < 120000) {
            const auto cfg = bridge->GetCfg();
            if (cfg) {
                QCOMPARE(cfg->GetPackages(InstallKitType::kCryptoProRutoken).size(), size_t(3));
                if (cfg != previous) {
                    ++replaced;
                    previous = cfg;
                }
            }
            QCoreApplication::processEvents();
        }
        QVERIFY(Drain());
        QStringList expected;
        for (int i = 0; i < kDownloads; ++i) {
            expected << "CfgDownloaded";
        }
        QCOMPARE(log.Events(), expected);
        QVERIFY(replaced >= 1);
        QVERIFY(bridge->GetCfg());
    }

    // A check posted while a task of the earlier check still runs: the earlier batch's
    // results are not folded into the new one and it reports no completion; the new batch
    // reports once, with its own result.
    void batchPostedWhileEarlierTaskRuns() {
        QVERIFY(world_.NewMac());
        // Kit 1 fails at its first package; kit 3 (the token drivers and plug-in) is complete.
        QVERIFY(world_.Install(kCadesReceipts + kRutokenDriversReceipts + kRutokenPluginReceipts));
        auto bridge = std::make_shared<CoreConnector>();
        SignalLog log(bridge.get());
        bridge->DownloadCfg();
        QVERIFY(Drain());
        QVERIFY(bridge->GetCfg());
        log.Clear();

        auto gate = std::make_shared<Gate>();
        HoldInFirstReport(bridge.get(), gate);

        bridge->SetPkgsType(InstallKitType::kCryptoProRutoken);
        bridge->CheckPkgs();
        QVERIFY(gate->WaitEntered(30000));
        bridge->SetPkgsType(InstallKitType::kRutokenFull);
        bridge->CheckPkgs();
        gate->Open();
        QVERIFY(Drain());

        QCOMPARE(log.Events(), (QStringList{SignalLog::Status(kCsp, Status::kNotFound),
                                            SignalLog::Status(kCades, Status::kFound),
                                            SignalLog::Status(kRutokenDrivers, Status::kFound),
                                            SignalLog::Status(kRutokenDrivers, Status::kFound),
                                            SignalLog::Status(kRutokenPlugin, Status::kFound),
                                            "PkgsChecked true"}));
    }

private:
    BridgeWorld world_;
};

QTEST_GUILESS_MAIN(TstCoreConnectorConcurrency)
#include "tst_core_connector_concurrency.moc"
