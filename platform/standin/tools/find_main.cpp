// find of the simulated Mac, for the form "find DIR [-maxdepth N] -type d -name PATTERN". Like
// the Mac's, it prints a folder below DIR as DIR + "/" + its relative path, so a starting point
// written with a final slash gives "DIR//name" up to macOS 14; from macOS 15 (the simulated Mac's
// var/db/standin/macos-version) no slash is added after a final one, so it gives "DIR/name". A
// folder it cannot read is reported and makes the exit status 1, after the rest is searched.
// Symbolic links are not followed.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fnmatch.h>

#include "platform/standin/sysroot.h"
#include "platform/standin/tools/tool.h"

using namespace Sorvane::Standin;

namespace {

constexpr char kTool[] = "find";

struct Search {
    QByteArray pattern;
    int maxDepth = -1;  // none
    bool singleSlash = false;
    bool unreadable = false;
};

bool Matches(const QString& name, const QByteArray& pattern) {
    return ::fnmatch(pattern.constData(), QFile::encodeName(name).constData(), 0) == 0;
}

QString Below(const QString& shown, const QString& child, bool singleSlash) {
    return singleSlash && shown.endsWith(QLatin1Char('/')) ? shown + child
                                                           : shown + QLatin1Char('/') + child;
}

void Walk(const QString& shown, const QString& real, int depth, Search& search) {
    if (search.maxDepth >= 0 && depth >= search.maxDepth) {
        return;
    }
    const QFileInfo info(real);
    if (!info.isReadable() || !info.isExecutable()) {
        Fail(kTool, shown + QStringLiteral(": Permission denied"));
        search.unreadable = true;
        return;
    }
    const QStringList children = QDir(real).entryList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QString& child : children) {
        const QString shownChild = Below(shown, child, search.singleSlash);
        if (Matches(child, search.pattern)) {
            Out(shownChild);
        }
        Walk(shownChild, real + QLatin1Char('/') + child, depth + 1, search);
    }
}

// The major version of the simulated macOS; 14 when the Mac does not say.
int MacosMajor(const QString& root) {
    QFile file(InSysroot(root, kMacosVersionFile));
    if (root.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return 14;
    }
    bool ok = false;
    const int major = file.readAll().trimmed().split('.').value(0).toInt(&ok);
    return ok ? major : 14;
}

}  // namespace

int main(int argc, char** argv) {
    const QStringList args = ToolArguments(argc, argv);
    if (FailureInjected(ToolSysroot(), kTool, args)) {
        return Fail(kTool, QStringLiteral("injected failure"));
    }
    const QString usage = QStringLiteral("only \"find DIR [-maxdepth N] -type d -name NAME\"");
    if (args.isEmpty()) {
        return Fail(kTool, usage);
    }
    Search search;
    bool typed = false;
    bool named = false;
    for (int i = 1; i < args.size(); ++i) {
        if (i + 1 >= args.size()) {
            return Fail(kTool, usage);
        }
        const QString& primary = args[i];
        const QString& value = args[++i];
        bool ok = true;
        if (primary == QLatin1String("-maxdepth")) {
            search.maxDepth = value.toInt(&ok);
            ok = ok && search.maxDepth >= 0;
        } else if (primary == QLatin1String("-type")) {
            ok = value == QLatin1String("d");
            typed = true;
        } else if (primary == QLatin1String("-name")) {
            search.pattern = QFile::encodeName(value);
            named = true;
        } else {
            ok = false;
        }
        if (!ok) {
            return Fail(kTool, usage);
        }
    }
    if (!typed || !named) {
        return Fail(kTool, usage);
    }
    const QString start = args[0];
    if (!QFileInfo(start).isDir()) {
        return Fail(kTool, start + QStringLiteral(": No such file or directory"));
    }
    search.singleSlash = MacosMajor(ToolSysroot()) >= 15;
    QString base = start;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    if (Matches(QFileInfo(base).fileName(), search.pattern)) {
        Out(start);
    }
    Walk(start, start, 0, search);
    return search.unreadable ? 1 : 0;
}
