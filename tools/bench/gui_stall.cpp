// GUI responsiveness while the window downloads a large package: the real window configures
// one package that the local server sends at a fixed rate (so the download lasts long enough
// for every percent to be shown), and a precise timer on the GUI thread records how late each
// of its ticks comes. The longest lateness is the event loop's longest stall (goal: under
// 50 ms).
//
//   sorvane-bench-gui-stall [SIZE_MB] [RATE_MB_PER_S]      (defaults 512 and 50: about 10 s)
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "branch/check_pc_screen.h"
#include "branch/install_kit_widget.h"
#include "branch/kit_selection_widget.h"
#include "branch/pkg_status_widget.h"
#include "core/global_holder.h"
#include "core/logger.h"
#include "qdependent/application.h"
#include "qdependent/main_window.h"
#include "qdependent/resource_loader.h"
#include "tests/support/http_server.h"

namespace {

QString RowText(QWidget* window, const QString& name) {
    auto* list = window->findChild<Sorvane::Branch::PkgStatusWidget*>();
    if (!list)
        return QString();
    for (QLabel* label : list->findChildren<QLabel*>())
        if (label->wordWrap() && label->text().contains(name))
            return label->text();
    return QString();
}

// Counts the queued calls (the bridge's reports) delivered to an object.
class DeliveryCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) {
            ++count_;
        }
        return false;
    }
    int count_ = 0;
};

bool Fail(const char* what) {
    std::fprintf(stderr, "gui-stall: %s\n", what);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Sorvane::QDependent::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const qint64 sizeMb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 512;
    const qint64 rateMb = argc > 2 ? QByteArray(argv[2]).toLongLong() : 50;
    if (sizeMb < 1 || rateMb < 1)
        return Fail("SIZE_MB and RATE_MB_PER_S are positive whole numbers"), 2;

    QTemporaryDir dir;
    const QString data = dir.path() + "/data", site = dir.path() + "/site",
                  mac = dir.path() + "/mac";
    QDir().mkpath(data + "/Downloads");
    QDir().mkpath(site + "/packages");
    Sorvane::QDependent::ResourceLoader::RegisterMetatypes();
    Sorvane::Core::GlobalHolder::DataDir() = data.toStdString();
    Sorvane::Core::GlobalHolder::DownloadDir() = (data + "/Downloads").toStdString();
    Sorvane::Core::Logger::Enable(true);

    // The package: SIZE_MB of bytes that the installer then refuses; only the download counts.
    {
        QFile big(site + "/packages/big.pkg");
        if (!big.open(QIODevice::WriteOnly))
            return Fail("cannot write the package"), 1;
        const QByteArray block(1 << 20, 'x');
        for (qint64 i = 0; i < sizeMb; ++i)
            big.write(block);
    }
    QProcess macScript;
    macScript.start("bash", {QStringLiteral(SORVANE_SOURCE_DIR) + "/scripts/sample_mac.sh",
                             QStringLiteral(SORVANE_FIXTURE_TOOL), mac});
    if (!macScript.waitForFinished(60000) || macScript.exitCode() != 0)
        return Fail("cannot make the simulated Mac"), 1;
    QProcess env;
    env.start(QStringLiteral(SORVANE_FIXTURE_TOOL), {"env", mac});
    env.waitForFinished(30000);
    for (const QString& line :
         QString::fromUtf8(env.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const int eq = line.indexOf('=');
        qputenv(line.left(eq).toUtf8().constData(), line.mid(eq + 1).toUtf8());
    }

    Sorvane::Test::HttpServer server;
    if (!server.Start(site))
        return Fail("cannot start the server"), 1;
    Sorvane::Test::HttpResponse paced;
    paced.file = site + "/packages/big.pkg";
    paced.bytesPerSecond = rateMb << 20;
    server.SetResponse("/packages/big.pkg", paced);
    QJsonObject pkg{{"mandatoryDelivery", true},  {"packageTag", "RutokenPlugin"},
                    {"guiName", "Большой пакет"}, {"directUrl", server.Url("/packages/big.pkg")},
                    {"installerName", "big.pkg"}, {"pkgName", "Big.app"}};
    QJsonObject cfg{{"installationPackages", QJsonArray{pkg}},
                    {"machineRootCertsToAdd", QJsonArray{}}};
    Sorvane::Test::HttpResponse cfgResponse;
    cfgResponse.body = QJsonDocument(cfg).toJson();
    server.SetResponse("/api/resources/download/mac_config", cfgResponse);
    qputenv("SORVANE_CFG_SERVER", server.Url(QString()).toUtf8());
    qputenv("SORVANE_LOG_SERVER", server.Url(QString()).toUtf8());

    auto window = Sorvane::QDependent::MainWindow::Create(nullptr, Qt::WindowFlags());
    if (!window || !window->Init())
        return Fail("no window"), 1;
    window->show();
    auto button = [&](const char* name) { return window->findChild<QPushButton*>(name); };

    // Rutoken cell, "Без драйверов" (kit 4): the one package above.
    auto clickLabelled = [](QWidget* scope, const QString& text) {
        for (QLabel* label : scope->findChildren<QLabel*>()) {
            if (label->text() != text)
                continue;
            for (QWidget* w = label->parentWidget(); w && w != scope; w = w->parentWidget())
                if (auto* b = qobject_cast<QPushButton*>(w))
                    return b->click(), true;
        }
        return false;
    };
    auto* kits = window->findChild<Sorvane::Branch::KitSelectionWidget*>();
    clickLabelled(kits, QStringLiteral("Рутокен"));
    clickLabelled(kits->GetSelectedCell(), QStringLiteral("Без драйверов"));
    if (kits->GetInstallKit() != Sorvane::Core::InstallKitType::kRutokenPlugin)
        return Fail("cannot choose the kit"), 1;
    button("startCheckingButton")->click();
    if (!QTest::qWaitFor([&] { return button("startConfigureButton")->isVisible(); }, 60000))
        return Fail("the check gave no offer"), 1;

    const int intervalMs = 5;
    std::vector<qint64> lateness;
    QElapsedTimer clock;
    qint64 last = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        lateness.push_back(std::max<qint64>(0, now - last - intervalMs * 1000000LL));
        last = now;
    });
    const QString name = QStringLiteral("Большой пакет");
    DeliveryCounter reports;
    window->findChild<Sorvane::Branch::CheckPCScreen*>()->installEventFilter(&reports);
    int reportsAtStart = 0;
    int updates = 0;
    QString lastText;
    button("startConfigureButton")->click();
    clock.start();
    ticker.start(intervalMs);
    QElapsedTimer total;
    total.start();
    bool started = false;
    qint64 downloadStart = 0;
    qint64 downloadEnd = 0;
    while (total.elapsed() < 600000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A download too short to be seen must not keep the loop waiting for it.
        if (button("finishConfigureButton")->isVisible() && !started)
            break;
        const QString text = RowText(window.get(), name);
        if (text != lastText) {
            lastText = text;
            if (text.startsWith(QStringLiteral("Загрузка "))) {
                if (!started) {
                    downloadStart = total.elapsed();
                    reportsAtStart = reports.count_;
                }
                started = true;
                ++updates;
            } else if (started) {
                downloadEnd = total.elapsed();
                break;
            }
        }
    }
    ticker.stop();
    if (!started || downloadEnd == 0)
        return Fail("the download was not seen running (too small a SIZE_MB?)"), 1;
    const int reportsDuring = reports.count_ - reportsAtStart;
    std::sort(lateness.begin(), lateness.end());
    const double seconds = (downloadEnd - downloadStart) / 1000.0;
    const double worstMs = lateness.back() / 1e6;
    std::printf(
        "download: %lld MB at %lld MB/s in %.2f s (%.0f MB/s), %d progress texts shown, "
        "%d reports delivered to the screen\n",
        sizeMb, rateMb, seconds, sizeMb / seconds, updates, reportsDuring);
    std::printf("GUI timer ticks: %zu of %d ms, lateness p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                lateness.size(), intervalMs, lateness[lateness.size() / 2] / 1e6,
                lateness[lateness.size() * 99 / 100] / 1e6, worstMs);
    std::printf("longest stall %.2f ms: goal (under 50 ms) %s\n", worstMs,
                worstMs < 50 ? "met" : "NOT met");
    if (seconds < 5)
        std::printf("note: a download of under 5 s says little; raise SIZE_MB or lower the rate\n");
    (void)QTest::qWaitFor([&] { return button("finishConfigureButton")->isVisible(); }, 60000);
    Sorvane::Core::Logger::EnableSending(false);
    return 0;
}
