// codesign of the simulated Mac: "--verify [--deep] [--strict] [-R=REQUIREMENT] BUNDLE" checks the
// bundle's stand-in code signature (bundle_signature.h). As on a Mac an ad-hoc signature is valid
// on disk, and only a requirement tells it apart: "anchor apple generic" and certificate fields
// such as Developer ID's (CheckRequirement) are known here; code that fails one exits 3.
#include <cstdio>

#include "platform/standin/bundle_signature.h"
#include "platform/standin/tools/tool.h"

using namespace Sorvane::Standin;

namespace {
constexpr char kTool[] = "codesign";
constexpr int kUsageCode = 2;
constexpr int kRequirementCode = 3;
}  // namespace

int main(int argc, char** argv) {
    const QStringList args = ToolArguments(argc, argv);
    if (FailureInjected(ToolSysroot(), kTool, args)) {
        return Fail(kTool, QStringLiteral("injected failure"));
    }
    bool verify = false;
    bool required = false;
    QString requirement;
    QStringList operands;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--verify") || a == QLatin1String("-v")) {
            verify = true;
        } else if (a == QLatin1String("--deep") || a == QLatin1String("--strict") ||
                   a == QLatin1String("--verbose")) {
            continue;
        } else if (a.startsWith(QLatin1String("-R=")) ||
                   a.startsWith(QLatin1String("--test-requirement="))) {
            required = true;
            requirement = a.mid(a.indexOf(QLatin1Char('=')) + 1);
        } else if ((a == QLatin1String("-R") || a == QLatin1String("--test-requirement")) &&
                   i + 1 < args.size()) {
            required = true;
            requirement = args[++i];
        } else {
            operands << a;
        }
    }
    if (!verify || operands.size() != 1) {
        Fail(kTool, QStringLiteral("usage: codesign --verify [--deep] [--strict] [-R=REQ] PATH"));
        return kUsageCode;
    }
    if (required && CheckRequirement({}, requirement) == Requirement::kUnsupported) {
        Fail(kTool, QStringLiteral("unsupported requirement: ") + requirement);
        return kUsageCode;
    }
    QString reason;
    QList<QByteArray> chain;
    const BundleSignature signature = CheckBundleSignature(operands[0], &reason, &chain);
    AfterCheckHook(ToolSysroot(), kTool);
    if (signature != BundleSignature::kValid) {
        return Fail(kTool, operands[0] + QStringLiteral(": ") + reason);
    }
    if (required && CheckRequirement(chain, requirement) != Requirement::kSatisfied) {
        std::fputs("test-requirement: code failed to satisfy specified code requirement(s)\n",
                   stderr);
        return kRequirementCode;
    }
    return 0;
}
