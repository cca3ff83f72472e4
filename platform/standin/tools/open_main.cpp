// open of the simulated Mac: records every request in var/db/standin/open.jsonl as
// {"arguments":[...]} and, for "-a NAME", succeeds when Applications/ holds NAME or NAME.app.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/standin/sysroot.h"
#include "platform/standin/tools/tool.h"

using namespace Sorvane::Standin;

namespace {
constexpr char kTool[] = "open";
}

int main(int argc, char** argv) {
    const QStringList args = ToolArguments(argc, argv);
    if (FailureInjected(ToolSysroot(), kTool, args)) {
        return Fail(kTool, QStringLiteral("injected failure"));
    }
    const QString root = ToolSysroot();
    if (root.isEmpty()) {
        return Fail(kTool, QStringLiteral("not inside a simulated Mac"));
    }
    const QJsonObject request{{QStringLiteral("arguments"), QJsonArray::fromStringList(args)}};
    // Recorded before the application is looked up, so a request that then fails is on record too.
    // "open -a Editor" adds the line {"arguments":["-a","Editor"]}.
    if (!AppendLine(InSysroot(root, kOpenRecordFile),
                    QJsonDocument(request).toJson(QJsonDocument::Compact))) {
        return Fail(kTool, QStringLiteral("cannot record the request"));
    }
    const int at = args.indexOf(QStringLiteral("-a"));
    // Without "-a" the recorded request is all there is to do, and nothing is opened. An empty
    // call is recorded as well, but then fails with the usage message.
    if (at < 0) {
        return args.isEmpty() ? Fail(kTool, QStringLiteral("usage: open URL [-a APPLICATION]")) : 0;
    }
    // A final "-a" without a name gives an empty one, which the test below counts as not found.
    const QString name = at + 1 < args.size() ? args[at + 1] : QString();
    const QString applications = root + QStringLiteral("/Applications/");
    // Applications are folders, so a plain file of that name does not count. A name containing a
    // slash is never looked up.
    const bool found = !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
                       (QFileInfo(applications + name).isDir() ||
                        QFileInfo(applications + name + QStringLiteral(".app")).isDir());
    return found ? 0
                 : Fail(kTool, QStringLiteral("Unable to find application named '%1'").arg(name));
}
