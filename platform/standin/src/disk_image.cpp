/*
 * Reads and writes a disk image container with a text header, and keeps the table of mounts under
 * a simulated root. ReadDiskImage moves one byte offset through the magic, the volume line, an
 * optional licence line and the tree marker, then passes that offset to ParseTree. BuildDiskImage
 * emits the same layout, so the two must change together. LoadMounts and SaveMounts hold each
 * mount as a tab-separated line.
 */
#include "platform/standin/disk_image.h"

#include <QFile>
#include <QList>

#include "platform/standin/sysroot.h"

namespace Sorvane::Standin {

namespace {
constexpr char kMagic[] = "sorvane-dmg 1\n";

bool Fail(QString* error, const QString& text) {
    if (error) {
        *error = text;
    }
    return false;
}
}  // namespace

// A newline would end the header line that carries the name, while a slash, "." or ".." would
// change which directory a path built from it reaches.
bool IsSafeVolumeName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\n')) &&
           !name.contains(QLatin1Char('\t')) && !name.contains(QChar(0));
}

bool ReadDiskImage(const QString& path, DiskImage* image, QString* error) {
    *image = DiskImage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(error, QStringLiteral("cannot read ") + path);
    }
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith(kMagic)) {
        return Fail(error, QStringLiteral("image not recognized"));
    }
    // sizeof counts the terminating NUL, so one is taken off to land just past the magic's
    // newline: 15 - 1 = 14.
    int at = static_cast<int>(sizeof(kMagic) - 1);
    const int end = bytes.indexOf('\n', at);
    // Without a newline, end is -1 and the line becomes empty, which fails the next test, so end +
    // 1 further down starts from a real newline.
    const QByteArray line = end > 0 ? bytes.mid(at, end - at) : QByteArray();
    if (!line.startsWith("volume ")) {
        return Fail(error, QStringLiteral("image not recognized"));
    }
    image->volume = QString::fromUtf8(line.mid(7));
    if (!IsSafeVolumeName(image->volume)) {
        return Fail(error, QStringLiteral("unsafe volume name"));
    }
    at = end + 1;
    if (bytes.mid(at, 8) == "licence\n") {
        image->licence = true;
        at += 8;
    }
    if (bytes.mid(at, 5) != "tree\n") {
        return Fail(error, QStringLiteral("image not recognized"));
    }
    at += 5;
    if (!ParseTree(bytes, &at, &image->tree, error)) {
        return false;
    }
    // ParseTree has moved the offset past the tree; bytes left over mean the image is refused,
    // although image is already filled in by then.
    return at == bytes.size() || Fail(error, QStringLiteral("trailing bytes in image"));
}

QByteArray BuildDiskImage(const QString& volume, const QByteArray& tree, bool licence) {
    return QByteArray(kMagic) + "volume " + volume.toUtf8() + (licence ? "\nlicence" : "") +
           "\ntree\n" + tree;
}

std::vector<Mount> LoadMounts(const QString& root) {
    std::vector<Mount> mounts;
    QFile file(InSysroot(root, kMountsFile));
    if (!file.open(QIODevice::ReadOnly)) {
        return mounts;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int tab = line.indexOf('\t');
        // This skips lines with an empty first field and the empty piece that split leaves after
        // the last newline.
        if (tab > 0) {
            mounts.emplace_back(QString::fromUtf8(line.left(tab)),
                                QString::fromUtf8(line.mid(tab + 1)));
        }
    }
    return mounts;
}

bool SaveMounts(const QString& root, const std::vector<Mount>& mounts, QString* error) {
    QByteArray bytes;
    for (const auto& m : mounts) {
        bytes += m.first.toUtf8() + '\t' + m.second.toUtf8() + '\n';
    }
    return WriteFileAtomically(InSysroot(root, kMountsFile), bytes, error);
}

}  // namespace Sorvane::Standin
