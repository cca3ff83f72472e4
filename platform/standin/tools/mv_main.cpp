// mv of the simulated Mac, as BSD's behaves for "mv [-f] [-h] SOURCE TARGET" and
// "mv [-f] SOURCE... FOLDER": a target that is a folder, or a link to one, receives the source
// inside it, unless -h is given and the target is a link: then the source is renamed to the
// link's own path, which fails for a folder source (a folder never replaces a non-folder), so
// nothing is written through the link. A move is one rename(2); a move across file systems
// fails here.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "platform/standin/tools/tool.h"

using namespace Sorvane::Standin;

namespace {

constexpr char kTool[] = "mv";
constexpr int kUsageCode = 64;

int Usage() {
    Fail(kTool, QStringLiteral("usage: mv [-f | -h] source target\n"
                               "       mv [-f] source ... directory"));
    return kUsageCode;
}

int Move(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        return 0;
    }
    return Fail(kTool, QStringLiteral("rename %1 to %2: %3")
                           .arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
}

bool IsFolder(const QString& path, bool followLink) {
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    const int found =
        followLink ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info);
    return found == 0 && S_ISDIR(info.st_mode);
}

bool IsLink(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
    const QStringList args = ToolArguments(argc, argv);
    bool noFollow = false;
    int at = 0;
    for (; at < args.size() && args[at].startsWith(QLatin1Char('-')) && args[at].size() > 1; ++at) {
        if (args[at] == QLatin1String("--")) {
            ++at;
            break;
        }
        for (const QChar flag : args[at].mid(1)) {
            if (flag == QLatin1Char('h')) {
                noFollow = true;
            } else if (flag != QLatin1Char('f')) {
                return Usage();
            }
        }
    }
    const QStringList operands = args.mid(at);
    if (operands.size() < 2) {
        return Usage();
    }
    // Whatever races the caller's last look at the target acts now.
    AfterCheckHook(ToolSysroot(), kTool);
    const QString target = operands.last();
    if (operands.size() == 2) {
        if (!IsFolder(target, true) || (noFollow && IsLink(target))) {
            return Move(operands[0], target);
        }
    } else if (noFollow) {
        return Usage();
    } else if (!IsFolder(target, true)) {
        return Fail(kTool, target + QStringLiteral(" is not a directory"));
    }
    int code = 0;
    for (const QString& source : operands.mid(0, operands.size() - 1)) {
        const QString name = QFileInfo(QDir::cleanPath(source)).fileName();
        code |= Move(source, target + QLatin1Char('/') + name);
    }
    return code;
}
