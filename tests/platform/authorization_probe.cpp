// Runs the privileged steps named on its command line in one process, as one run of the
// program would, and prints each result and then the log. The authorization lives for the
// process, so every scenario of tst_authorization_macos gets a process of its own.
//   install URL   Install of the crypto-provider package from URL
//   configure     Configure of that package (trusted sites "b a a")
//   status        Authorization::getAdminRightsStatus()
//   ref           whether Authorization::getAdminRightsRef() is null
//   configuration Authorization::ConfigurationStarted(), as the engine reports a new one
//   failing-tool  a privileged tool that exits with an error
//   run TOOL N ARG1..ARGN   the privileged TOOL (a Mac path) with N arguments
//   sleep MS      waits MS milliseconds
//   zombies       how many ended children of this process nobody collected
//   memory        the peak resident size so far, in KiB (VmHWM)
//   alive PATH MS how many processes run the executable PATH, once none does or MS have passed
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <memory>

#include "core/package.h"
#include "platform/macos/authorization.h"
#include "tests/platform/zombies.h"
#include "tests/support/test_log.h"

using Sorvane::Tests::Zombies;

namespace {

void Print(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

QString PeakResidentKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                return QString::fromLatin1(line.mid(6).trimmed().split(' ').value(0));
            }
        }
    }
    return QStringLiteral("unknown");
}

int Running(const QString& path) {
    int count = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == path) {
            ++count;
        }
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto data = Sorvane::Test::UseTempDataDir();
    if (!data) {
        return 2;
    }
    std::unique_ptr<Sorvane::Core::Package> package = Sorvane::Core::Package::Create();
    package->SetTag("CryptoProCSP");
    package->SetDisplayName("CSP");
    package->SetInstallerName("csp.pkg");
    package->SetAdditionally(
        {{"packages", "ru.cryptopro.csp"},
         {"trustedSites", "https://b.example https://a.example https://a.example"}});

    const QStringList steps = app.arguments().mid(1);
    for (int i = 0; i < steps.size(); ++i) {
        const QString& step = steps[i];
        if (step == QLatin1String("install") && i + 1 < steps.size()) {
            package->SetDirectUrl(steps[++i].toStdString());
            Print("install=" + QString::number(static_cast<int>(package->Install({}))));
        } else if (step == QLatin1String("configure")) {
            Print("configure=" + QString::number(static_cast<int>(package->Configure())));
        } else if (step == QLatin1String("status")) {
            Print("status=" +
                  QString::number(Sorvane::Platform::Authorization::getAdminRightsStatus()));
        } else if (step == QLatin1String("ref")) {
            Print(QStringLiteral("ref=") +
                  (Sorvane::Platform::Authorization::getAdminRightsRef() ? "set" : "null"));
        } else if (step == QLatin1String("configuration")) {
            Sorvane::Platform::Authorization::ConfigurationStarted();
        } else if (step == QLatin1String("failing-tool")) {
            const bool run = Sorvane::Platform::Authorization::RunWithAdminRights(
                "/usr/sbin/installer", {"-pkg"}, "Probe: ", "tool output: ");
            Print(QStringLiteral("failing-tool=") + (run ? "true" : "false"));
        } else if (step == QLatin1String("run") && i + 2 < steps.size()) {
            const std::string tool = steps[++i].toStdString();
            const int count = steps[++i].toInt();
            std::vector<std::string> arguments;
            for (int n = 0; n < count && i + 1 < steps.size(); ++n) {
                arguments.push_back(steps[++i].toStdString());
            }
            QElapsedTimer clock;
            clock.start();
            const bool run = Sorvane::Platform::Authorization::RunWithAdminRights(
                tool, arguments, "Probe: ", "tool output: ");
            Print(QStringLiteral("run=") + (run ? "true" : "false"));
            Print(QStringLiteral("ms=") + QString::number(clock.elapsed()));
        } else if (step == QLatin1String("zombies")) {
            Print("zombies=" + QString::number(Zombies()));
        } else if (step == QLatin1String("memory")) {
            Print("hwm=" + PeakResidentKib());
        } else if (step == QLatin1String("alive") && i + 2 < steps.size()) {
            const QString path = steps[++i];
            const int ms = steps[++i].toInt();
            QElapsedTimer clock;
            clock.start();
            int count = Running(path);
            while (count > 0 && clock.elapsed() < ms) {
                QThread::msleep(20);
                count = Running(path);
            }
            Print("alive=" + QString::number(count));
        } else if (step == QLatin1String("sleep") && i + 1 < steps.size()) {
            QThread::msleep(steps[++i].toULong());
        } else {
            Print("unknown step " + step);
            return 2;
        }
    }
    for (const QString& line : Sorvane::Test::LogMessages()) {
        Print("log: " + line);
    }
    return 0;
}
