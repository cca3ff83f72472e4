// codesign of the simulated Mac: "--verify [--deep] [--strict] [-v...] BUNDLE" checks the
// bundle's stand-in code signature (bundle_signature.h).
#include "platform/standin/bundle_signature.h"
#include "platform/standin/tools/tool.h"

using namespace Sorvane::Standin;

namespace {
constexpr char kTool[] = "codesign";
}  // namespace

// An injected failure comes before the arguments are looked at, so it also hits calls that would
// end in the usage text.
int main(int argc, char** argv) {
    const QStringList args = ToolArguments(argc, argv);
    if (FailureInjected(ToolSysroot(), kTool, args)) {
        return Fail(kTool, QStringLiteral("injected failure"));
    }
    bool verify = false;
    QStringList operands;
    for (const QString& a : args) {
        // "-v" alone is enough to ask for verification here.
        if (a == QLatin1String("--verify") || a == QLatin1String("-v")) {
            verify = true;
        } else if (a == QLatin1String("--deep") || a == QLatin1String("--strict") ||
                   a == QLatin1String("--verbose")) {
            // Accepted so that usual command lines work, but without effect on the check.
            continue;
        } else {
            operands << a;
        }
    }
    // An unknown option was collected as an operand, so "--verify --foo App.app" has two operands
    // and ends in the usage text.
    if (!verify || operands.size() != 1) {
        return Fail(kTool, QStringLiteral("usage: codesign --verify [--deep] [--strict] PATH"));
    }
    QString reason;
    // Every state other than kValid fails, and the reason is printed after the bundle's path.
    if (CheckBundleSignature(operands[0], &reason) != BundleSignature::kValid) {
        return Fail(kTool, operands[0] + QStringLiteral(": ") + reason);
    }
    return 0;
}
