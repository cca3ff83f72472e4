// hdiutil of the simulated Mac: "attach|mount [-nobrowse] [-mountpoint DIR] IMAGE" extracts the
// image's volume under Volumes/ (at DIR when given), "detach MOUNTPOINT" removes a mounted
// volume again.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "platform/standin/disk_image.h"
#include "platform/standin/sysroot.h"
#include "platform/standin/tools/tool.h"

using namespace Sorvane::Standin;

namespace {

constexpr char kTool[] = "hdiutil";

// An image with a licence shows it and waits for "Y" on standard input, as hdiutil does; a
// closed input is no agreement.
bool LicenceAgreed() {
    Out(QStringLiteral("Software License Agreement\n\nAgree Y/N?"));
    // The prompt has to leave the buffer before the read below blocks. On a pipe, standard output
    // is buffered in blocks, so a caller that waits for the question before it sends its answer
    // would otherwise never see it.
    std::fflush(stdout);
    char answer[16] = {};
    // Only the first character counts: "yes" and "Y" agree, while an empty line or a leading space
    // does not.
    return std::fgets(answer, sizeof answer, stdin) != nullptr &&
           (answer[0] == 'Y' || answer[0] == 'y');
}

// Compares canonical paths, the form in which MountImage records them, so a path through a
// symbolic link still finds its mount. A path that does not exist has an empty canonical form and
// matches nothing.
bool InMountTable(const QString& root, const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const Mount& mount : LoadMounts(root)) {
        if (!canonical.isEmpty() && mount.first == canonical) {
            return true;
        }
    }
    return false;
}

// Creates the folder, extracts the volume into it and then records it in the mount table. A
// failure after the folder is made removes the folder again, so a failed attach leaves no
// half-filled volume behind. Returns the exit code of the tool.
int MountImage(const QString& root, const QString& imagePath, const QString& wanted) {
    DiskImage image;
    QString error;
    if (!ReadDiskImage(imagePath, &image, &error)) {
        return Fail(kTool, QStringLiteral("mount failed - ") + error);
    }
    // The question comes before any folder is created, so a refusal has nothing to undo.
    if (image.licence && !LicenceAgreed()) {
        return Fail(kTool,
                    QStringLiteral("attach failed - the licence agreement was not accepted"));
    }
    const QString volumes = root + QStringLiteral("/Volumes");
    QDir().mkpath(volumes);
    QString mountPoint = volumes + QLatin1Char('/') + image.volume;
    if (!wanted.isEmpty()) {
        // Mounted exactly there or not at all: a place in use is an error.
        mountPoint = QDir::cleanPath(QFileInfo(wanted).absoluteFilePath());
        const QString parent = QFileInfo(mountPoint).path();
        // The prefix ends in a slash, so neither Volumes itself nor a sibling such as "Volumes2"
        // passes. It is compared with the cleaned path, in which ".." parts are already resolved.
        if (!mountPoint.startsWith(QFileInfo(volumes).absoluteFilePath() + QLatin1Char('/')) ||
            !QDir().mkpath(parent) || !IsInside(volumes, parent) ||
            QFileInfo(mountPoint).isSymLink()) {
            return Fail(kTool, QStringLiteral("attach failed - mount point outside Volumes"));
        }
        // An empty folder is accepted as a mount point, but a mounted volume can itself be empty.
        // The mount table tells the two apart, so both tests are needed.
        if (InMountTable(root, mountPoint) ||
            (QFileInfo::exists(mountPoint) && !QDir(mountPoint)
                                                   .isEmpty(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot))) {
            return Fail(kTool, QStringLiteral("attach failed - Resource busy"));
        }
        // Takes away the empty folder accepted above, so that the loop below finds the place free
        // and mkdir can create it. Nothing is lost, as rmdir removes empty folders only.
        QDir().rmdir(mountPoint);
    }
    // A volume name already in use gets a number: with "Disk" taken the volume goes to "Disk 1",
    // then to "Disk 2". The link test is separate because exists() follows links and is false for
    // one whose target is gone.
    for (int n = 1; QFileInfo::exists(mountPoint) || QFileInfo(mountPoint).isSymLink(); ++n) {
        mountPoint =
            volumes + QLatin1Char('/') + image.volume + QLatin1Char(' ') + QString::number(n);
    }
    // Unlike mkpath, mkdir fails when the folder already exists, so a folder that appears after
    // the loop is not taken over.
    if (!QDir().mkdir(mountPoint)) {
        return Fail(kTool, QStringLiteral("mount failed - cannot create ") + mountPoint);
    }
    if (!ExtractTree(image.tree, mountPoint, root, &error)) {
        QDir(mountPoint).removeRecursively();
        return Fail(kTool, QStringLiteral("mount failed - ") + error);
    }
    std::vector<Mount> mounts = LoadMounts(root);
    // The canonical form can only be had once the folder exists. DetachVolume and InMountTable
    // compare against exactly this text.
    mounts.emplace_back(QFileInfo(mountPoint).canonicalFilePath(),
                        QFileInfo(imagePath).canonicalFilePath());
    // Without its entry in the table the volume could not be detached, so the extracted folder
    // goes too.
    if (!SaveMounts(root, mounts, &error)) {
        QDir(mountPoint).removeRecursively();
        return Fail(kTool, QStringLiteral("mount failed - ") + error);
    }
    // The table already holds the new mount, so the first one prints /dev/disk2s1. The mount point
    // is filled in last, so a "%1" in its name is not taken for a placeholder.
    Out(QStringLiteral("/dev/disk%1s1\tsorvane_volume\t%2").arg(mounts.size() + 1).arg(mountPoint));
    return 0;
}

// Looks the mount point up in the table and removes its folder, then its entry. A folder that was
// never attached, or no longer exists, ends in the error at the bottom and nothing is deleted.
int DetachVolume(const QString& root, const QString& mountPoint) {
    const QString canonical = QFileInfo(mountPoint).canonicalFilePath();
    std::vector<Mount> mounts = LoadMounts(root);
    for (auto it = mounts.begin(); it != mounts.end(); ++it) {
        if (canonical.isEmpty() || it->first != canonical) {
            continue;
        }
        // Only a folder below Volumes/ is ever removed.
        const QString volumes = QFileInfo(root + QStringLiteral("/Volumes")).canonicalFilePath();
        // When the removal fails the entry stays in the table, so the detach can be tried again.
        if (!canonical.startsWith(volumes + QLatin1Char('/')) ||
            !QDir(canonical).removeRecursively()) {
            return Fail(kTool, QStringLiteral("detach failed - cannot remove ") + canonical);
        }
        // This makes the iterator invalid, which is harmless only because both paths below return
        // without going round the loop again.
        mounts.erase(it);
        QString error;
        if (!SaveMounts(root, mounts, &error)) {
            return Fail(kTool, QStringLiteral("detach failed - ") + error);
        }
        Out(QStringLiteral("\"%1\" ejected.").arg(QFileInfo(canonical).fileName()));
        return 0;
    }
    return Fail(kTool, QStringLiteral("detach failed - No such file or directory"));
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
    if (!args.isEmpty() &&
        (args[0] == QLatin1String("mount") || args[0] == QLatin1String("attach"))) {
        QString mountPoint;
        QStringList rest = args.mid(1);
        // Options are read only ahead of the image. A "-mountpoint" with no value after it misses
        // the first branch and is reported as an unknown option.
        while (!rest.isEmpty() && rest.first().startsWith(QLatin1Char('-'))) {
            const QString option = rest.takeFirst();
            if (option == QLatin1String("-mountpoint") && !rest.isEmpty()) {
                mountPoint = rest.takeFirst();
            } else if (option != QLatin1String("-nobrowse")) {
                return Fail(kTool, QStringLiteral("unknown option ") + option);
            }
        }
        // No image, or more than one, falls through to the usage message at the end.
        if (rest.size() == 1) {
            return MountImage(root, rest.first(), mountPoint);
        }
    }
    if (args.size() == 2 && args[0] == QLatin1String("detach")) {
        return DetachVolume(root, args[1]);
    }
    return Fail(kTool,
                QStringLiteral("usage: hdiutil attach|mount [-nobrowse] [-mountpoint DIR] IMAGE | "
                               "detach MOUNTPOINT"));
}
