// security of the simulated Mac: "add-trusted-cert [-d] [-r trustRoot|trustAsRoot|deny|
// unspecified] [-k KEYCHAIN] FILE". As on macOS 11 and later, it first adds the certificate
// (DER or PEM) to the keychain and then sets its trust in the user's domain, or with -d the
// administrator's, which needs administrator rights. Setting the trust takes the next scripted
// answer of the trust prompt; a refused one leaves the certificate in the keychain, untrusted.
#include <vector>

#include "platform/standin/keychain_file.h"
#include "platform/standin/sysroot.h"
#include "platform/standin/tools/tool.h"
#include "platform/standin/trust_settings_file.h"
#include "platform/standin/x509_file.h"

using namespace Sorvane::Standin;

namespace {

constexpr char kTool[] = "security";

// Wrong usage exits with 2, so the 1 that Fail returns is dropped here. Callers can thus tell it
// from the other failures, which exit with 1.
int Usage() {
    Fail(kTool,
         QStringLiteral("usage: security add-trusted-cert [-d] [-r policy] [-k keychain] file"));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const QStringList args = ToolArguments(argc, argv);
    if (FailureInjected(ToolSysroot(), kTool, args)) {
        return Fail(kTool, QStringLiteral("injected failure"));
    }
    if (args.isEmpty() || args[0] != QLatin1String("add-trusted-cert")) {
        return Usage();
    }
    bool admin = false;
    QString trust = QStringLiteral("trustRoot");
    QString keychain;
    QStringList files;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-d")) {
            admin = true;
        } else if (args[i] == QLatin1String("-r") && i + 1 < args.size()) {
            trust = args[++i];
        } else if (args[i] == QLatin1String("-k") && i + 1 < args.size()) {
            keychain = args[++i];
        } else if (args[i].startsWith(QLatin1Char('-')) && !args[i].isEmpty()) {
            return Usage();
        } else {
            files << args[i];
        }
    }
    static const QStringList kTrusts{QStringLiteral("trustRoot"), QStringLiteral("trustAsRoot"),
                                     QStringLiteral("deny"), QStringLiteral("unspecified")};
    if (files.size() != 1 || !kTrusts.contains(trust)) {
        return Usage();
    }
    const QString root = ToolSysroot();
    if (root.isEmpty()) {
        return Fail(kTool, QStringLiteral("not inside a simulated Mac"));
    }
    if (admin && !IsPrivileged()) {
        return Fail(kTool, QStringLiteral("SecTrustSettingsSetTrustSettings: The authorization was "
                                          "denied since no user interaction was possible."));
    }
    if (keychain.isEmpty()) {
        keychain = InSysroot(root, kKeychainFile);
    }
    if (!IsInside(root, keychain)) {
        return Fail(kTool,
                    QStringLiteral("The specified keychain could not be found: ") + keychain);
    }
    const QByteArray der = ReadCertificateFile(files[0]);
    if (der.isEmpty()) {
        return Fail(kTool, QStringLiteral("Error reading file ") + files[0]);
    }
    std::vector<KeychainEntry> entries;
    switch (LoadKeychain(keychain, &entries)) {
        case KeychainLoad::kOk:
            break;
        case KeychainLoad::kMissing:
            return Fail(kTool,
                        QStringLiteral("The specified keychain could not be found: ") + keychain);
        case KeychainLoad::kInvalid:
            return Fail(kTool, QStringLiteral("The specified keychain is damaged: ") + keychain);
    }
    PutKeychainEntry(&entries, {der});
    QString error;
    if (!SaveKeychain(keychain, entries, &error)) {
        // A keychain the user may not write, as the System keychain is (errSecWrPerm).
        return Fail(kTool, IsPrivileged() ? error
                                          : QStringLiteral("SecCertificateAddToKeychain: Write "
                                                           "permissions error."));
    }
    const QString answer = TakeTrustAnswer(root);
    if (answer == QLatin1String("cancel")) {
        return Fail(kTool, QStringLiteral("SecTrustSettingsSetTrustSettings: The authorization "
                                          "was canceled by the user."));
    }
    if (answer != QLatin1String("allow")) {
        return Fail(kTool, QStringLiteral(
                               "SecTrustSettingsSetTrustSettings: The authorization was denied."));
    }
    if (!SetTrustSetting(root, admin ? TrustDomain::kAdmin : TrustDomain::kUser, der, trust,
                         &error)) {
        return Fail(kTool, error);
    }
    return 0;
}
