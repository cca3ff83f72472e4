#include "platform/macos/staging.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/logger.h"
#include "platform/macos/authorization.h"
#include "platform/macos/mac_path.h"

namespace Sorvane::Platform {

namespace {

constexpr char kStagingRoot[] = "/Library/Application Support/Sorvane/Staging";
// The levels above the staging root that must be root's folders too; each is checked before
// root works below it.
constexpr const char* kLevels[] = {"/Library", "/Library/Application Support",
                                   "/Library/Application Support/Sorvane", kStagingRoot};
constexpr char kMkdirTool[] = "/bin/mkdir";
constexpr char kCpTool[] = "/bin/cp";
constexpr char kMvTool[] = "/bin/mv";
constexpr char kRmTool[] = "/bin/rm";
constexpr char kChmodTool[] = "/bin/chmod";

enum class Level { kMissing, kLink, kForeign, kRootsAlone, kRoots };

// What lies at `path`, never following a link there.
Level Inspect(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return Level::kMissing;
    }
    if (S_ISLNK(info.st_mode)) {
        return Level::kLink;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != RootUid()) {
        return Level::kForeign;
    }
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 ? Level::kRootsAlone : Level::kRoots;
}

bool IsRootsFile(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == RootUid();
}

// Every entry is root's, and every link leads to a place inside the bundle.
bool IsSealedRootsBundle(const QString& bundle) {
    struct stat top {};
    if (::lstat(QFile::encodeName(bundle).constData(), &top) != 0 || !S_ISDIR(top.st_mode) ||
        top.st_uid != RootUid()) {
        return false;
    }
    QDirIterator it(bundle, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || info.st_uid != RootUid()) {
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            continue;
        }
        QByteArray text(PATH_MAX, '\0');
        const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text.data(),
                                          static_cast<size_t>(text.size()));
        if (length <= 0 || text.startsWith('/')) {
            return false;
        }
        text.truncate(static_cast<int>(length));
        const QString resolved =
            QDir::cleanPath(QFileInfo(path).path() + QLatin1Char('/') + QFile::decodeName(text));
        if (!resolved.startsWith(bundle + QLatin1Char('/'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

Staging::Staging(std::string prefix) : prefix_(std::move(prefix)) {}

Staging::~Staging() {
    Remove();
}

QString Staging::RunFolder() {
    return QString::fromLatin1(kStagingRoot) + QLatin1Char('/') +
           QString::number(QCoreApplication::applicationPid());
}

bool Staging::Privileged(const char* tool, const std::vector<std::string>& arguments) const {
    return Authorization::RunWithAdminRights(tool, arguments, prefix_, "staging output: ");
}

bool Staging::Make() {
    const auto refuse = [this](const QString& shown, const char* why) {
        Core::Logger::Log(
            prefix_ + "staging folder " + shown.toStdString() + " " + why + "; nothing staged",
            Core::Logger::Level::kError, true);
        return false;
    };
    const QString run = RunFolder();
    for (std::size_t i = 0; i < std::size(kLevels); ++i) {
        // /Library and /Library/Application Support are the system's; the rest is the program's.
        const bool ours = i >= 2;
        const QString shown = QString::fromLatin1(kLevels[i]);
        const QString path = MacPath(shown);
        Level found = Inspect(path);
        if (found == Level::kMissing && ours) {
            // Root makes the folders of its own; what root makes no one else can change. Another
            // run may make it at the same time: what counts is what is there afterwards.
            // -p: a folder that is there by now is no error; what is there is checked below.
            Privileged(kMkdirTool, {"-p", "-m", "755", path.toStdString()});
            found = Inspect(path);
            if (found == Level::kMissing) {
                return refuse(shown, "could not be made");
            }
        }
        if (found == Level::kLink) {
            return refuse(shown, "is a symbolic link");
        }
        // Stock Macs keep both system levels root's and 755; one that others can write could
        // be swapped under root's copy, so it is refused as the program's own would be.
        if (found != Level::kRootsAlone) {
            return refuse(shown, "is not a folder of root alone");
        }
    }
    // Once a run: what runs that ended left behind goes, never what a running one uses.
    static std::atomic<bool> swept{false};
    if (!swept.exchange(true)) {
        RemoveEndedRuns();
    }
    const QString path = MacPath(run);
    switch (Inspect(path)) {
        case Level::kMissing:
            break;
        case Level::kLink:
            return refuse(run, "is a symbolic link");
        default:
            // Left by an earlier run of the same process id: it is root's, below root's folder.
            if (!Privileged(kRmTool, {"-rf", path.toStdString()})) {
                return refuse(run, "could not be emptied");
            }
    }
    // Without -p: fails on anything that is there, a link included. Root alone writes in it;
    // the user reads the copies checked there.
    if (!Privileged(kMkdirTool, {"-m", "755", path.toStdString()})) {
        return refuse(run, "could not be made");
    }
    if (Inspect(path) != Level::kRootsAlone) {
        folder_ = path;
        return refuse(run, "is not a folder of root alone");
    }
    folder_ = path;
    return true;
}

QString Staging::CopyFile(const QString& source, const std::string& name) {
    if (folder_.isEmpty()) {
        return {};
    }
    const QString staged = folder_ + QLatin1Char('/') + QString::fromStdString(name);
    // Without -R cp reads through a link and writes the bytes it finds. It keeps the mode of
    // the download (0600), so root makes the copy readable for the user's checks.
    if (!Privileged(kCpTool, {source.toStdString(), staged.toStdString()}) ||
        !Privileged(kChmodTool, {"644", staged.toStdString()})) {
        return {};
    }
    if (!IsRootsFile(staged)) {
        Core::Logger::Log(
            prefix_ + "staged copy of " + name + " is not a regular file of root's; not used",
            Core::Logger::Level::kError, true);
        return {};
    }
    return staged;
}

QString Staging::CopyBundle(const QString& source, const std::string& name) {
    if (folder_.isEmpty()) {
        return {};
    }
    const QString staged = folder_ + QLatin1Char('/') + QString::fromStdString(name);
    // chmod -R follows no link inside the bundle.
    if (!Privileged(kCpTool, {"-R", source.toStdString(), staged.toStdString()}) ||
        !Privileged(kChmodTool, {"-R", "go+rX", staged.toStdString()})) {
        return {};
    }
    if (!IsSealedRootsBundle(staged)) {
        Core::Logger::Log(prefix_ + "staged copy of " + name +
                              " is not a folder of root's with links inside it only; not used",
                          Core::Logger::Level::kError, true);
        return {};
    }
    return staged;
}

bool Staging::MoveInto(const QString& staged, const QString& target) {
    const QString previous = folder_ + QStringLiteral("/previous");
    // -h: a link that appears at the target is the target itself, never a folder to move into;
    // a bundle cannot replace it, so the move fails and nothing goes through the link.
    const auto move = [this](const QString& from, const QString& to) {
        return Privileged(kMvTool, {"-h", from.toStdString(), to.toStdString()});
    };
    const bool replacing = Inspect(target) != Level::kMissing;
    // Moved aside first: mv onto an existing folder would put the new bundle inside the old.
    if (replacing && !move(target, previous)) {
        return false;
    }
    if (Inspect(target) != Level::kMissing || !move(staged, target)) {
        if (replacing && Inspect(target) == Level::kMissing) {
            move(previous, target);
        }
        return false;
    }
    return true;
}

void Staging::RemoveEndedRuns() const {
    const QString root = MacPath(QString::fromLatin1(kStagingRoot));
    const qint64 own = QCoreApplication::applicationPid();
    for (const QString& name : QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        // A pid in use, by a run or anything else (also another user's: EPERM), counts as running.
        if (!number || pid <= 0 || pid == own || pid > INT_MAX ||
            ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
            continue;
        }
        Privileged(kRmTool, {"-rf", (root + QLatin1Char('/') + name).toStdString()});
    }
}

void Staging::Remove() {
    if (folder_.isEmpty()) {
        return;
    }
    if (!Privileged(kRmTool, {"-rf", folder_.toStdString()})) {
        Core::Logger::Log(
            prefix_ + "could not remove the staging folder " + RunFolder().toStdString(),
            Core::Logger::Level::kError, true);
    }
    folder_.clear();
}

}  // namespace Sorvane::Platform
