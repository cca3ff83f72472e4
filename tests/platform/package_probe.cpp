// Installs one package as a run of the program would, in a process of its own, and prints the
// result and then the log:
//   package_probe URL INSTALLER-NAME MOUNT-POINT PKG-NAME PACKAGES
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <memory>

#include "core/package.h"
#include "tests/support/test_log.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto data = Sorvane::Test::UseTempDataDir();
    const QStringList args = app.arguments().mid(1);
    if (!data || args.size() != 5) {
        return 2;
    }
    std::unique_ptr<Sorvane::Core::Package> package = Sorvane::Core::Package::Create();
    package->SetDisplayName("Probe");
    package->SetDirectUrl(args[0].toStdString());
    package->SetInstallerName(args[1].toStdString());
    package->SetMountPoint(args[2].toStdString());
    package->SetPkgName(args[3].toStdString());
    package->SetAdditionally({{"packages", args[4].toStdString()}});
    const int status = static_cast<int>(package->Install({}));
    std::printf("install=%d\n", status);
    for (const QString& line : Sorvane::Test::LogMessages()) {
        std::printf("log: %s\n", line.toUtf8().constData());
    }
    return 0;
}
