#include "tests/branch/workflow_harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <chrono>
#include <set>
#include <string>

#include "branch/check_pc_screen.h"
#include "branch/click_guard.h"
#include "branch/install_kit_widget.h"
#include "branch/kit_selection_widget.h"
#include "branch/mini_install_kit_widget.h"
#include "branch/pkg_status_widget.h"
#include "branch/step_progress_widget.h"
#include "core/global_holder.h"
#include "core/web_browser.h"
#include "core/worker.h"
#include "platform/macos/configured_sites.h"
#include "tests/branch/branch_test_support.h"
#include "tests/support/privilege.h"

namespace Sorvane::Branch::Testing {

namespace {

struct SiteState {
    std::unique_ptr<QTemporaryDir> dir;
    Test::HttpServer server;
    quint16 port = 0;  // kept while the server is stopped
    quint16 tlsPort = 0;
    QString tlsCert, tlsKey;
    QJsonObject config;
};

SiteState& State() {
    static SiteState state;
    return state;
}

QString SourceDir() {
    return qEnvironmentVariable("SORVANE_SOURCE_DIR");
}

// The fixture's scripts run as root; the program does not.
bool RunScript(const QStringList& args, QString* output) {
    Test::AsRoot root;
    QProcess process;
    process.start(QStringLiteral("bash"), args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (output)
            *output =
                QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
        return false;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

}  // namespace

bool Site::Init(QString* error) {
    SiteState& s = State();
    s.dir = std::make_unique<QTemporaryDir>();
    if (!s.dir->isValid() || !s.server.Start(s.dir->path() + QStringLiteral("/site"))) {
        *error = QStringLiteral("cannot start the local server");
        return false;
    }
    // Root certificates come over https only: the program's downloads trust this CA.
    const QString tls = s.dir->path() + QStringLiteral("/tls");
    if (!QDir().mkpath(tls) || !Test::HttpServer::MakeTestCertificate(tls, &s.tlsCert, &s.tlsKey) ||
        !s.server.StartTls(s.tlsCert, s.tlsKey)) {
        *error = QStringLiteral("cannot start the local HTTPS listener");
        return false;
    }
    qputenv("SORVANE_CA_FILE", s.tlsCert.toUtf8());
    s.port = s.server.Port();
    s.tlsPort = s.server.TlsPort();
    QString output;
    if (!RunScript({SourceDir() + QStringLiteral("/scripts/sample_site.sh"), FixtureTool(),
                    s.dir->path() + QStringLiteral("/site"), Base(), TlsBase()},
                   &output)) {
        *error = QStringLiteral("sample_site.sh failed: ") + output;
        return false;
    }
    QFile cfg(Dir() + kCfgPath);
    if (!cfg.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no sample configuration");
        return false;
    }
    s.config = QJsonDocument::fromJson(cfg.readAll()).object();
    if (s.config.isEmpty()) {
        *error = QStringLiteral("the sample configuration is no JSON object");
        return false;
    }
    // The site is served by this process, which runs as the user from now on; the Mac made
    // below it later is root's.
    QFile::setPermissions(s.dir->path(), QFile::permissions(s.dir->path()) |
                                             QFileDevice::ReadOther | QFileDevice::ExeOther |
                                             QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    if (!Test::GiveToUser(Dir()) || !Test::GiveToUser(tls)) {
        *error = QStringLiteral("cannot give the site to the user");
        return false;
    }
    // The program finds both servers at the local one.
    qputenv("SORVANE_CFG_SERVER", Base().toUtf8());
    qputenv("SORVANE_LOG_SERVER", Base().toUtf8());
    return true;
}

Test::HttpServer& Site::Server() {
    return State().server;
}
QString Site::Base() {
    return QStringLiteral("http://127.0.0.1:%1").arg(State().port);
}
QString Site::TlsBase() {
    return QStringLiteral("https://127.0.0.1:%1").arg(State().tlsPort);
}
QString Site::Dir() {
    return State().dir->path() + QStringLiteral("/site");
}
QString Site::FixtureTool() {
    return QStringLiteral(SORVANE_FIXTURE_TOOL);
}
QJsonObject Site::Config() {
    return State().config;
}

void Site::ServeConfig(const QJsonObject& cfg) {
    Test::HttpResponse response;
    response.body = QJsonDocument(cfg).toJson();
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    Server().SetResponse(kCfgPath, response);
}

void Site::Reset() {
    Server().ClearResponses();
    Server().ClearRequests();
}

QString Mac::Root() {
    return State().dir->path() + QStringLiteral("/mac");
}

void Site::StopServer() {
    State().server.Stop();
}

bool Site::StartServer() {
    SiteState& s = State();
    return s.server.Start(Dir(), s.port) && s.server.StartTls(s.tlsCert, s.tlsKey, s.tlsPort);
}

void Site::Shutdown() {
    Server().Stop();
    Test::AsRoot root;
    State().dir.reset();
}

Mac::Mac(bool installed) {
    Test::AsRoot root;
    if (!QDir(Root()).removeRecursively())
        return;
    QStringList args{SourceDir() + QStringLiteral("/scripts/sample_mac.sh"), Site::FixtureTool(),
                     Root()};
    if (installed)
        args << QStringLiteral("--installed");
    QString output;
    if (!RunScript(args, &output)) {
        qWarning("sample_mac.sh failed: %s", qPrintable(output));
        return;
    }
    bool envOk = false;
    const QString env = Fixture({QStringLiteral("env"), Root()}, &envOk);
    if (!envOk)
        return;
    for (const QString& line : env.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            qputenv(line.left(eq).toUtf8().constData(), line.mid(eq + 1).toUtf8());
    }
    ok_ = true;
}

QString Mac::Fixture(const QStringList& args, bool* ok) const {
    Test::AsRoot root;
    QProcess process;
    process.start(Site::FixtureTool(), args);
    const bool done = process.waitForFinished(60000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList Mac::Receipts() const {
    QProcess process;
    process.start(QStringLiteral("pkgutil"), {QStringLiteral("--pkgs")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool Mac::HasApp(const QString& bundle) const {
    return QFileInfo(Root() + QStringLiteral("/Applications/") + bundle).isDir();
}

QStringList Mac::KeychainNames() const {
    bool ok = false;
    const QString out = Fixture(
        {QStringLiteral("keychain"), Root() + QStringLiteral("/Library/Keychains/System.keychain")},
        &ok);
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool Mac::TrustSiteRootCerts(const QString& trust) const {
    for (const char* cert : {"sorvane-root-ca.der", "sorvane-root-ca-2.der"}) {
        bool ok = false;
        Fixture({QStringLiteral("trusted-cert"), Root(),
                 Site::Dir() + QStringLiteral("/certs/") + QLatin1String(cert), trust},
                &ok);
        if (!ok)
            return false;
    }
    return true;
}

bool Mac::RecordTrustedSites() const {
    for (const QJsonValue& pkg :
         Site::Config().value(QStringLiteral("installationPackages")).toArray()) {
        const QJsonObject entry = pkg.toObject();
        if (entry.value(QStringLiteral("packageTag")).toString() != QStringLiteral("CryptoProCSP"))
            continue;
        std::set<std::string> sites;
        const QJsonObject extra = entry.value(QStringLiteral("additionally")).toObject();
        for (const QJsonValue& site : extra.value(QStringLiteral("trustedSites")).toArray())
            sites.insert(site.toString().toStdString());
        return !sites.empty() && Platform::ConfiguredSites::Record(sites);
    }
    return false;
}

QStringList Mac::TrustedSites() const {
    QProcess process;
    process.start(Root() + QStringLiteral("/opt/cprocsp/sbin/cpconfig"),
                  {QStringLiteral("-ini"), QStringLiteral("\\config\\cades\\trustedsites"),
                   QStringLiteral("-get"), QStringLiteral("TrustedSites")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool Mac::SetAnswers(const QStringList& answers) const {
    bool ok = false;
    Fixture(QStringList{QStringLiteral("answers"), Root()} + answers, &ok);
    return ok;
}

WorkerGate::WorkerGate() : state_(std::make_shared<State>()) {
    auto state = state_;
    Core::GlobalHolder::GetWorker().Post(
        [state] {
            state->running = true;
            std::unique_lock<std::mutex> lock(state->mutex);
            state->cv.wait(lock, [&] { return state->open; });
        },
        false);
    QTRY_VERIFY_WITH_TIMEOUT(state_->running.load(), 60000);
}

WorkerGate::~WorkerGate() {
    Open();
}

void WorkerGate::Open() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->open = true;
    }
    state_->cv.notify_all();
}

bool WaitWorkerIdle(int timeoutMs) {
    auto& worker = Core::GlobalHolder::GetWorker();
    worker.Pause(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    worker.Post([done] { *done = true; }, false);
    return QTest::qWaitFor([&] { return done->load(); }, timeoutMs);
}

std::unique_ptr<QDependent::MainWindow> OpenWindow() {
    // As the start-up does before it makes the window: the system's default browser is the
    // preselected one (none when it cannot be had).
    Core::GlobalHolder::ChosenWebBrowser().reset();
    std::unique_ptr<Core::WebBrowser> browser = Core::WebBrowser::Create();
    if (browser && browser->Init(Core::WebBrowser::Type::kNone))
        Core::GlobalHolder::ChosenWebBrowser() = std::move(browser);
    const Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    auto window = QDependent::MainWindow::Create(nullptr, flags);
    if (!window || !window->Init())
        return nullptr;
    window->show();
    return window;
}

View::View(QWidget* window) : window_(window) {}

CheckPCScreen* View::Screen() const {
    return window_->findChild<CheckPCScreen*>();
}

QPushButton* View::Button(const char* objectName) const {
    return Screen()->findChild<QPushButton*>(QString::fromLatin1(objectName));
}

bool View::Shown(const char* objectName) const {
    auto* widget = Screen()->findChild<QWidget*>(QString::fromLatin1(objectName));
    return widget && widget->isVisible();
}

QStringList View::ShownButtons() const {
    QStringList shown;
    for (const char* name :
         {"checkSign", "continueConfigureButton", "stopConfigureButton", "restartCheckingButton",
          "finishConfigureButton", "startConfigureButton", "startCheckingButton"}) {
        if (Shown(name))
            shown << QString::fromLatin1(name);
    }
    return shown;
}

QString View::Title() const {
    return Screen()->findChild<QLabel*>(QStringLiteral("headerTitleLabel"))->text();
}

QLabel* View::Info() const {
    auto* frame = Screen()->findChild<QWidget*>(QStringLiteral("messagePopupFrame"));
    const auto labels = frame->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return labels.value(0);
}

QLabel* View::Warning() const {
    auto* frame = Screen()->findChild<QWidget*>(QStringLiteral("messagePopupFrame"));
    const auto labels = frame->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return labels.value(1);
}

QString View::InfoText() const {
    return Info()->isVisible() ? Info()->text() : QString();
}
QString View::WarningText() const {
    return Warning()->isVisible() ? Warning()->text() : QString();
}

QStringList View::Rows() const {
    QStringList rows;
    auto* list = Screen()->findChild<PkgStatusWidget*>();
    if (!list || !list->isVisible())
        return rows;
    for (QLabel* label : list->findChildren<QLabel*>()) {
        if (label->wordWrap())
            rows << label->text();
    }
    return rows;
}

QString View::Row(const QString& name) const {
    for (const QString& row : Rows()) {
        if (row == name || row.endsWith(QLatin1Char(' ') + name) ||
            row.contains(QLatin1Char(' ') + name + QLatin1Char('\n')))
            return row;
    }
    return QString();
}

int View::StepsDone() const {
    int done = 0;
    auto* steps = window_->findChild<StepProgressWidget*>();
    for (QLabel* label : steps->findChildren<QLabel*>()) {
        if (ShowsIcon(label, QStringLiteral(":/branch/icons/success-step.png"), QSize(20, 20)))
            ++done;
    }
    return done;
}

bool View::KitChoiceShown() const {
    return Shown("installKitSelectionFrame") && Shown("browserSelectionFrame") &&
           Shown("startCheckingButton") && !Shown("pkgStatusFrame") && !Shown("rightFrame");
}

QStringList View::Overlaps() const {
    QStringList found;
    auto* screen = Screen();
    auto rectOf = [screen](const QWidget* w) {
        return QRect(w->mapTo(screen, QPoint(0, 0)), w->size());
    };
    QList<QPair<QString, QWidget*>> blocks;
    for (InstallKitWidget* cell : screen->findChildren<InstallKitWidget*>()) {
        std::unique_ptr<QLabel> title(cell->GetHeaderTitle());
        blocks.append({title->text(), cell});
    }
    for (const char* name : {"browserSelectionFrame", "miniInstallKitFrame"})
        blocks.append({QString::fromLatin1(name), screen->findChild<QWidget*>(name)});
    blocks.append({QStringLiteral("status list"), screen->findChild<PkgStatusWidget*>()});
    blocks.append({QStringLiteral("information note"), Info()});
    blocks.append({QStringLiteral("warning note"), Warning()});
    for (int i = 0; i < blocks.size(); ++i) {
        QWidget* a = blocks[i].second;
        if (!a || !a->isVisible())
            continue;
        for (int j = i + 1; j < blocks.size(); ++j) {
            QWidget* b = blocks[j].second;
            if (b && b->isVisible() && rectOf(a).intersects(rectOf(b)))
                found << blocks[i].first + QStringLiteral(" over ") + blocks[j].first;
        }
    }
    // A block too small for what it holds shows its content cut off.
    for (const auto& block : blocks) {
        if (!block.second || !block.second->isVisible())
            continue;
        for (QWidget* part : block.second->findChildren<QWidget*>()) {
            // A drop shadow is drawn past its card on purpose.
            if (part->objectName() == QLatin1String("sorvaneShadow"))
                continue;
            if (part->isVisible() && !rectOf(block.second).contains(rectOf(part)))
                found << block.first + QStringLiteral(" cut off");
        }
    }
    auto* column = screen->findChild<QWidget*>(QStringLiteral("bodyWidgetFrame"));
    for (QLabel* note : {Info(), Warning()}) {
        if (note->isVisible() && !rectOf(column).contains(rectOf(note)))
            found << note->text().section(QLatin1Char('\n'), 0, 0) +
                         QStringLiteral(" past the column");
    }
    return found;
}

namespace {

// Clicks the push button that carries a label with exactly this text.
bool ClickLabelled(QWidget* scope, const QString& text) {
    for (QLabel* label : scope->findChildren<QLabel*>()) {
        if (label->text() != text)
            continue;
        for (QWidget* w = label->parentWidget(); w && w != scope; w = w->parentWidget()) {
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                button->click();
                return true;
            }
        }
    }
    return false;
}

struct KitChoice {
    const char* cell;
    const char* subCell;
};

KitChoice ChoiceOf(Core::InstallKitType kit) {
    using K = Core::InstallKitType;
    switch (kit) {
        case K::kCryptoPro:
            return {"Крипто ПРО CSP", "Без драйверов"};
        case K::kCryptoProRutoken:
            return {"Крипто ПРО CSP", "+ Драйверы Рутокен"};
        case K::kCryptoProJacarta:
            return {"Крипто ПРО CSP", "+ Единый Клиент Jacarta"};
        case K::kRutokenFull:
            return {"Рутокен", "+ Драйверы Рутокен"};
        case K::kRutokenPlugin:
            return {"Рутокен", "Без драйверов"};
        case K::kJacartaFull:
            return {"Jacarta", "+ Единый Клиент Jacarta"};
        case K::kJacartaWeb:
            return {"Jacarta", "Без драйверов"};
        default:
            return {"", ""};
    }
}

}  // namespace

void View::SelectKit(Core::InstallKitType kit) const {
    auto* chooser = Screen()->findChild<KitSelectionWidget*>();
    const KitChoice choice = ChoiceOf(kit);
    for (InstallKitWidget* cell : chooser->findChildren<InstallKitWidget*>()) {
        std::unique_ptr<QLabel> title(cell->GetHeaderTitle());
        if (title->text() != QString::fromUtf8(choice.cell))
            continue;
        if (chooser->GetSelectedCell() != cell)
            ClickLabelled(cell, title->text());
        ClickLabelled(cell, QString::fromUtf8(choice.subCell));
    }
    QCOMPARE(chooser->GetInstallKit(), kit);
}

void View::Click(const char* objectName) const {
    auto* button = Button(objectName);
    QVERIFY2(button && button->isVisible() && button->isEnabled(), objectName);
    QTRY_VERIFY2_WITH_TIMEOUT(ClickGuard::TakesClicks(button), objectName, 5000);
    QTest::mouseClick(button, Qt::LeftButton);
}

QPushButton* View::ChangeKitButton() const {
    auto* card = Screen()->findChild<MiniInstallKitWidget*>();
    if (!card)
        return nullptr;
    for (QPushButton* button : card->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Изменить"))
            return button;
    }
    return nullptr;
}

void View::ClickChangeKit() const {
    QPushButton* button = ChangeKitButton();
    QVERIFY2(button, "no Изменить on the card");
    QTRY_VERIFY_WITH_TIMEOUT(ClickGuard::TakesClicks(button), 5000);
    QTest::mouseClick(button, Qt::LeftButton);
}

bool View::ClickBrowser(const QString& title) const {
    auto* frame = Screen()->findChild<QWidget*>(QStringLiteral("browserSelectionFrame"));
    return ClickLabelled(frame, title);
}

QStringList View::BrowserTitles() const {
    QStringList titles;
    auto* frame = Screen()->findChild<QWidget*>(QStringLiteral("browserSelectionFrame"));
    for (QLabel* label : frame->findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            titles << label->text();
    }
    return titles;
}

QStringList View::CardTexts() const {
    QStringList texts;
    auto* card = Screen()->findChild<MiniInstallKitWidget*>();
    if (!card)
        return texts;
    for (QLabel* label : card->findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && label->isVisible())
            texts << label->text();
    }
    return texts;
}

QString FinalText(Core::InstallKitType kit) {
    using K = Core::InstallKitType;
    switch (kit) {
        case K::kCryptoPro:
        case K::kCryptoProRutoken:
        case K::kCryptoProJacarta:
            return QStringLiteral(
                "Компьютер настроен для работы с Крипто ПРО CSP.\nВы можете завершить настройку "
                "ПК.");
        case K::kJacartaFull:
        case K::kJacartaWeb:
            return QStringLiteral(
                "Компьютер настроен для работы с Jacarta.\nВы можете завершить настройку ПК.");
        default:
            return QStringLiteral(
                "Компьютер настроен для работы с Рутокен.\nВы можете завершить настройку ПК.");
    }
}

QStringList KitPackages(Core::InstallKitType kit) {
    const QString csp = QStringLiteral("КриптоПро CSP");
    const QString cades = QStringLiteral("КриптоПро ЭЦП Browser plug-in");
    const QString rtDrivers = QStringLiteral("Драйверы Рутокен");
    const QString rtPlugin = QStringLiteral("Рутокен Плагин");
    const QString jcClient = QStringLiteral("Единый Клиент JaCarta");
    const QString jcWeb = QStringLiteral("JC-WebClient");
    using K = Core::InstallKitType;
    switch (kit) {
        case K::kCryptoPro:
            return {csp, cades};
        case K::kCryptoProRutoken:
            return {csp, cades, rtDrivers};
        case K::kCryptoProJacarta:
            return {csp, cades, jcClient};
        case K::kRutokenFull:
            return {rtDrivers, rtPlugin};
        case K::kRutokenPlugin:
            return {rtPlugin};
        case K::kJacartaFull:
            return {jcClient, jcWeb};
        case K::kJacartaWeb:
            return {jcWeb};
        default:
            return {};
    }
}

QString ReceiptOf(const QString& guiName) {
    static const QMap<QString, QString> receipts{
        {QStringLiteral("КриптоПро CSP"), QStringLiteral("ru.sorvane.sample.csp")},
        {QStringLiteral("КриптоПро ЭЦП Browser plug-in"),
         QStringLiteral("ru.sorvane.sample.cades")},
        {QStringLiteral("Драйверы Рутокен"), QStringLiteral("ru.sorvane.sample.rtdrivers")},
        {QStringLiteral("Рутокен Плагин"), QStringLiteral("RutokenPlugin.app")},
        {QStringLiteral("Единый Клиент JaCarta"), QStringLiteral("ru.sorvane.sample.jcclient")},
        {QStringLiteral("JC-WebClient"), QStringLiteral("ru.sorvane.sample.jcweb")},
    };
    return receipts.value(guiName);
}

}  // namespace Sorvane::Branch::Testing
