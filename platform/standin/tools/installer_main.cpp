// installer of the simulated Mac: "installer -pkg PACKAGE -target /" installs the package's
// payload and writes its receipts. Runs only with administrator rights.
#include <QDateTime>
#include <QFileInfo>

#include <vector>

#include "platform/standin/package_file.h"
#include "platform/standin/receipts.h"
#include "platform/standin/sysroot.h"
#include "platform/standin/tools/tool.h"

using namespace Sorvane::Standin;

namespace {
constexpr char kTool[] = "installer";
}

// Arguments, privilege and target are all checked before the package is read, and the package's
// signature before anything is written. The payload then goes in ahead of the receipts, so a
// receipt is never saved for a payload that failed to extract.
int main(int argc, char** argv) {
    const QStringList args = ToolArguments(argc, argv);
    if (FailureInjected(ToolSysroot(), kTool, args)) {
        return Fail(kTool, QStringLiteral("injected failure"));
    }
    QString packagePath;
    QString target;
    for (int i = 0; i < args.size(); ++i) {
        // An option with a value takes the next argument with it, and a repeated one keeps its
        // last value. A "-pkg" or "-target" at the very end has no value and reaches the usage
        // error.
        if (args[i] == QLatin1String("-pkg") && i + 1 < args.size()) {
            packagePath = args[++i];
        } else if (args[i] == QLatin1String("-target") && i + 1 < args.size()) {
            target = args[++i];
        } else if (args[i] != QLatin1String("-allowUntrusted") &&
                   args[i] != QLatin1String("-verbose")) {
            return Fail(kTool, QStringLiteral("usage: installer -pkg PACKAGE -target /"));
        }
    }
    if (packagePath.isEmpty() || target.isEmpty()) {
        return Fail(kTool, QStringLiteral("usage: installer -pkg PACKAGE -target /"));
    }
    const QString root = ToolSysroot();
    if (root.isEmpty()) {
        return Fail(kTool, QStringLiteral("not inside a simulated Mac"));
    }
    if (!IsPrivileged()) {
        return Fail(kTool, QStringLiteral("Must be run as root to install this package."));
    }
    // "/" stands for the root of the simulated Mac, not of the host. Another target is used as
    // written and has to lie inside that root.
    const QString destination = target == QLatin1String("/") ? root : target;
    if (!IsInside(root, destination)) {
        return Fail(kTool, QStringLiteral("Error - the target is not inside this Mac: ") + target);
    }
    PackageFile package;
    QString error;
    if (!ReadPackage(packagePath, &package, &error)) {
        return Fail(kTool,
                    QStringLiteral("Error - the package path specified was invalid: '%1' (%2).")
                        .arg(packagePath, error));
    }
    // Only kInvalid stops the installation; a package with kNone goes on just as one with kValid
    // does.
    if (package.signature == PackageSignature::kInvalid) {
        return Fail(kTool, QStringLiteral("Error - the package's signature is invalid."));
    }
    Out(QStringLiteral("installer: Package name is ") + QFileInfo(packagePath).completeBaseName());
    Out(QStringLiteral("installer: Installing at base path ") + target);
    if (!ExtractTree(package.payload, destination, root, &error)) {
        return Fail(kTool, QStringLiteral("Error - ") + error);
    }
    // The existing receipts are loaded first because the whole list is written back, and those of
    // other packages must stay in it.
    std::vector<Receipt> receipts;
    if (!LoadReceipts(root, &receipts)) {
        return Fail(kTool, QStringLiteral("Error - the receipts database is damaged"));
    }
    // Read once, so that all receipts of one run carry the same install time.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const auto& r : package.receipts) {
        // Only these three fields are set here; the volume and location that pkgutil prints keep
        // the defaults of Receipt.
        Receipt receipt;
        receipt.id = r.id;
        receipt.version = r.version;
        receipt.installTime = now;
        PutReceipt(&receipts, receipt);
    }
    if (!SaveReceipts(root, receipts, &error)) {
        return Fail(kTool, QStringLiteral("Error - ") + error);
    }
    Out(QStringLiteral("installer: The install was successful."));
    return 0;
}
