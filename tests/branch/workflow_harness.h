#pragma once

// The workflow tests drive the real main window (offscreen) with the real bridge and engine
// against the local HTTP server and a fresh simulated Mac per test. This harness builds the
// sample site once per process, makes the simulated Macs and reads what the user sees.

#include <QJsonObject>
#include <QLabel>
#include <QMetaType>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/status.h"
#include "qdependent/main_window.h"
#include "tests/support/http_server.h"

namespace Sorvane::Branch {
class CheckPCScreen;
}

namespace Sorvane::Branch::Testing {

inline const QString kCfgPath = QStringLiteral("/api/resources/download/mac_config");
inline const QString kLogPath = QStringLiteral("/signlog/");

// Process-wide: the data folder and log file, the local server with the sample site.
class Site {
public:
    // Call once, after the application object exists.
    static bool Init(QString* error);
    static Test::HttpServer& Server();
    static QString Base();         // http://127.0.0.1:PORT
    static QString TlsBase();      // https://127.0.0.1:PORT, where root certificates come from
    static QString Dir();          // the served folder
    static QString FixtureTool();  // the stand-in's sorvane_fixture
    static QJsonObject Config();   // the sample configuration as served by default
    // Serves `cfg` as the configuration instead of the file.
    static void ServeConfig(const QJsonObject& cfg);
    // Back to the plain site: every chosen answer dropped, uploads forgotten.
    static void Reset();
    // The server goes away (its connections closed) and comes back on the same port with
    // the same answers.
    static void StopServer();
    static bool StartServer();
    // Stops the server and removes the site while the application object still exists.
    static void Shutdown();
};

// A fresh simulated Mac that the process uses from now on (SORVANE_SYSROOT and PATH). Every
// Mac of a process stands at the same place, as a real machine's root does: the process-wide
// administrator authorization keeps referring to it.
class Mac {
public:
    explicit Mac(bool installed = false);
    bool Ok() const { return ok_; }
    static QString Root();
    // Receipt identifiers that the stand-in's pkgutil lists.
    QStringList Receipts() const;
    bool HasApp(const QString& bundle) const;
    // Common names of the certificates in the System keychain.
    QStringList KeychainNames() const;
    // Puts the sample site's root certificates into the System keychain with this admin
    // trust, as a machine that was configured before has them.
    bool TrustSiteRootCerts(const QString& trust = QStringLiteral("trustRoot")) const;
    // Records the sample crypto-provider's trusted sites as added, as the program does on a
    // machine it configured before.
    bool RecordTrustedSites() const;
    // The trusted sites the crypto-provider's tool holds.
    QStringList TrustedSites() const;
    // The authorization answers that the next requests get.
    bool SetAnswers(const QStringList& answers) const;
    QString Fixture(const QStringList& args, bool* ok = nullptr) const;

private:
    bool ok_ = false;
};

// Holds the engine worker in a task of its own until Open(), so that whatever the GUI posts
// meanwhile waits behind it.
class WorkerGate {
public:
    WorkerGate();  // posts the gate and waits until the worker runs it
    ~WorkerGate();
    void Open();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
        std::atomic<bool> running{false};
    };
    std::shared_ptr<State> state_;
};

// Waits until every task posted so far has run (the worker released first).
bool WaitWorkerIdle(int timeoutMs = 120000);

// The window as the start-up makes it, initialised and shown.
std::unique_ptr<QDependent::MainWindow> OpenWindow();

// What the user sees on the workflow screen.
class View {
public:
    explicit View(QWidget* window);
    CheckPCScreen* Screen() const;
    QPushButton* Button(const char* objectName) const;
    bool Shown(const char* objectName) const;
    // The visible buttons of the bottom row, by object name.
    QStringList ShownButtons() const;
    QString Title() const;
    QLabel* Info() const;
    QLabel* Warning() const;
    QString InfoText() const;     // empty when hidden
    QString WarningText() const;  // empty when hidden
    // The texts of the status rows, top to bottom; empty while no list is shown.
    QStringList Rows() const;
    QString Row(const QString& name) const;  // the row whose text ends with `name`
    // Steps of the indicator drawn as done.
    int StepsDone() const;
    bool KitChoiceShown() const;
    // What of the visible screen is drawn over something else, cut off, or past its column
    // (a note wider than the column, a kit cell over the next one or too small for its
    // choices, the card over a note or the list); empty when nothing is.
    QStringList Overlaps() const;

    void SelectKit(Core::InstallKitType kit) const;
    // As a user who has seen the button: once it takes clicks (a button that has just
    // appeared ignores presses for the double-click interval).
    void Click(const char* objectName) const;
    // The card's "Изменить", and a click on it as a user who has seen it.
    QPushButton* ChangeKitButton() const;
    void ClickChangeKit() const;
    // Clicks the browser button with this title.
    bool ClickBrowser(const QString& title) const;
    QStringList BrowserTitles() const;
    QStringList CardTexts() const;

private:
    QWidget* window_;
};

// Texts the user sees, as the screen writes them.
QString FinalText(Core::InstallKitType kit);
// The packages (GUI names) of a kit in the sample configuration, in order.
QStringList KitPackages(Core::InstallKitType kit);
// Receipt identifiers or application bundles that the sample packages bring.
QString ReceiptOf(const QString& guiName);

}  // namespace Sorvane::Branch::Testing

// Kits as columns of data-driven tests.
Q_DECLARE_METATYPE(Sorvane::Core::InstallKitType)
