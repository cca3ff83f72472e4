// find of the simulated Mac, for the one form "find DIR -type d -name PATTERN". Like the Mac's,
// it prints a folder below DIR as DIR + "/" + its relative path, so a starting point written
// with a final slash gives "DIR//name". Symbolic links are not followed.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fnmatch.h>

#include "platform/standin/tools/tool.h"

using namespace Sorvane::Standin;

namespace {

constexpr char kTool[] = "find";

bool Matches(const QString& name, const QByteArray& pattern) {
    return ::fnmatch(pattern.constData(), QFile::encodeName(name).constData(), 0) == 0;
}

void Walk(const QString& shown, const QString& real, const QByteArray& pattern) {
    const QStringList children = QDir(real).entryList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QString& child : children) {
        const QString shownChild = shown + QLatin1Char('/') + child;
        if (Matches(child, pattern)) {
            Out(shownChild);
        }
        Walk(shownChild, real + QLatin1Char('/') + child, pattern);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const QStringList args = ToolArguments(argc, argv);
    if (FailureInjected(ToolSysroot(), kTool, args)) {
        return Fail(kTool, QStringLiteral("injected failure"));
    }
    if (args.size() != 5 || args[1] != QLatin1String("-type") || args[2] != QLatin1String("d") ||
        args[3] != QLatin1String("-name")) {
        return Fail(kTool, QStringLiteral("only \"find DIR -type d -name NAME\" is supported"));
    }
    const QString start = args[0];
    if (!QFileInfo(start).isDir()) {
        return Fail(kTool, start + QStringLiteral(": No such file or directory"));
    }
    const QByteArray pattern = QFile::encodeName(args[4]);
    QString base = start;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    if (Matches(QFileInfo(base).fileName(), pattern)) {
        Out(start);
    }
    Walk(start, start, pattern);
    return 0;
}
