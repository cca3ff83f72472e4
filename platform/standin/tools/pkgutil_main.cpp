// pkgutil of the simulated Mac: --pkgs, --info ID, --check-signature PATH.
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <vector>

#include "platform/standin/package_file.h"
#include "platform/standin/receipts.h"
#include "platform/standin/tools/tool.h"
#include "platform/standin/x509_file.h"

using namespace Sorvane::Standin;

namespace {

constexpr char kTool[] = "pkgutil";

int CheckSignature(const QString& path) {
    PackageSignature signature = PackageSignature::kNone;
    QByteArray signerDer;
    QString error;
    if (!CheckPackageSignature(path, &signature, &signerDer, &error)) {
        return Fail(kTool, error);
    }
    Out(QStringLiteral("Package \"%1\":").arg(QFileInfo(path).fileName()));
    switch (signature) {
        case PackageSignature::kNone:
            Out(QStringLiteral("   Status: no signature"));
            return 1;
        case PackageSignature::kInvalid:
            Out(QStringLiteral("   Status: invalid signature"));
            return 1;
        case PackageSignature::kValid:
            break;
    }
    X509Ptr signer = ParseDer(signerDer);
    Out(QStringLiteral("   Status: signed"));
    Out(QStringLiteral("   Signer: ") + CommonNameOf(signer.get()));
    Out(QStringLiteral("   SHA256 Fingerprint: ") + FingerprintOf(signerDer));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const QStringList args = ToolArguments(argc, argv);
    if (FailureInjected(ToolSysroot(), kTool, args)) {
        return Fail(kTool, QStringLiteral("injected failure"));
    }
    const QString root = ToolSysroot();
    if (root.isEmpty()) {
        return Fail(kTool, QStringLiteral("not inside a simulated Mac"));
    }
    if (args.size() == 2 && args[0] == QLatin1String("--check-signature")) {
        const int code = CheckSignature(args[1]);
        std::fflush(stdout);
        AfterCheckHook(root, kTool);
        return code;
    }
    std::vector<Receipt> receipts;
    if (!LoadReceipts(root, &receipts)) {
        return Fail(kTool, QStringLiteral("the receipts database is damaged"));
    }
    if (args == QStringList{QStringLiteral("--pkgs")}) {
        for (const auto& r : receipts) {
            Out(r.id);
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == QLatin1String("--info")) {
        for (const auto& r : receipts) {
            if (r.id == args[1]) {
                Out(QStringLiteral("package-id: ") + r.id);
                Out(QStringLiteral("version: ") + r.version);
                Out(QStringLiteral("volume: ") + r.volume);
                Out(QStringLiteral("location: ") + r.location);
                Out(QStringLiteral("install-time: ") + QString::number(r.installTime));
                return 0;
            }
        }
        return Fail(kTool, QStringLiteral("No receipt for '%1' found at '/'.").arg(args[1]));
    }
    return Fail(kTool,
                QStringLiteral("usage: pkgutil --pkgs | --info ID | --check-signature PATH"));
}
