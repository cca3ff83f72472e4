// hdiutil of the simulated Mac: "mount [-nobrowse] IMAGE" extracts the image's volume under
// Volumes/, "detach MOUNTPOINT" removes a mounted volume again.
#include <QDir>
#include <QFileInfo>

#include "platform/standin/disk_image.h"
#include "platform/standin/sysroot.h"
#include "platform/standin/tools/tool.h"

using namespace Sorvane::Standin;

namespace {

constexpr char kTool[] = "hdiutil";

int MountImage(const QString& root, const QString& imagePath) {
    DiskImage image;
    QString error;
    if (!ReadDiskImage(imagePath, &image, &error)) {
        return Fail(kTool, QStringLiteral("mount failed - ") + error);
    }
    const QString volumes = root + QStringLiteral("/Volumes");
    QDir().mkpath(volumes);
    QString mountPoint = volumes + QLatin1Char('/') + image.volume;
    for (int n = 1; QFileInfo::exists(mountPoint) || QFileInfo(mountPoint).isSymLink(); ++n) {
        mountPoint =
            volumes + QLatin1Char('/') + image.volume + QLatin1Char(' ') + QString::number(n);
    }
    if (!QDir().mkdir(mountPoint)) {
        return Fail(kTool, QStringLiteral("mount failed - cannot create ") + mountPoint);
    }
    if (!ExtractTree(image.tree, mountPoint, root, &error)) {
        QDir(mountPoint).removeRecursively();
        return Fail(kTool, QStringLiteral("mount failed - ") + error);
    }
    std::vector<Mount> mounts = LoadMounts(root);
    mounts.emplace_back(QFileInfo(mountPoint).canonicalFilePath(),
                        QFileInfo(imagePath).canonicalFilePath());
    if (!SaveMounts(root, mounts, &error)) {
        QDir(mountPoint).removeRecursively();
        return Fail(kTool, QStringLiteral("mount failed - ") + error);
    }
    Out(QStringLiteral("/dev/disk%1s1\tsorvane_volume\t%2").arg(mounts.size() + 1).arg(mountPoint));
    return 0;
}

int DetachVolume(const QString& root, const QString& mountPoint) {
    const QString canonical = QFileInfo(mountPoint).canonicalFilePath();
    std::vector<Mount> mounts = LoadMounts(root);
    for (auto it = mounts.begin(); it != mounts.end(); ++it) {
        if (canonical.isEmpty() || it->first != canonical) {
            continue;
        }
        // Only a folder directly below Volumes/ is ever removed.
        if (QFileInfo(canonical).path() !=
                QFileInfo(root + QStringLiteral("/Volumes")).canonicalFilePath() ||
            !QDir(canonical).removeRecursively()) {
            return Fail(kTool, QStringLiteral("detach failed - cannot remove ") + canonical);
        }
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
    if (args.size() == 3 && args[0] == QLatin1String("mount") &&
        args[1] == QLatin1String("-nobrowse")) {
        return MountImage(root, args[2]);
    }
    if (args.size() == 2 && args[0] == QLatin1String("mount")) {
        return MountImage(root, args[1]);
    }
    if (args.size() == 2 && args[0] == QLatin1String("detach")) {
        return DetachVolume(root, args[1]);
    }
    return Fail(kTool,
                QStringLiteral("usage: hdiutil mount [-nobrowse] IMAGE | detach MOUNTPOINT"));
}
