#include "platform/standin/tree_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include <sys/stat.h>

#include "platform/standin/sysroot.h"

namespace Sorvane::Standin {

namespace {

// Keeps the nine permission bits and drops set-user-ID, set-group-ID and sticky, since ParseTree
// rejects a mode above 0777. If lstat fails, a usual mode for the kind of node is used.
int ModeOf(const QFileInfo& info) {
    struct stat st {};
    if (::lstat(QFile::encodeName(info.filePath()).constData(), &st) != 0) {
        return info.isDir() ? 0755 : 0644;
    }
    return static_cast<int>(st.st_mode & 0777);
}

enum class Node { kMissing, kFolder, kFile, kOther };

// Uses lstat so that a link is seen as itself: a link to a folder is kOther, not kFolder, and is
// refused by the callers. Any lstat failure counts as kMissing.
Node NodeAt(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return Node::kMissing;
    }
    if (S_ISDIR(st.st_mode)) {
        return Node::kFolder;
    }
    return S_ISREG(st.st_mode) ? Node::kFile : Node::kOther;
}

// Returns false in every case, so a caller can report and leave in one statement.
bool Fail(QString* error, const QString& text) {
    if (error) {
        *error = text;
    }
    return false;
}

// Creates the folders of `relative` below `base` one by one, refusing anything that is not a
// real folder on the way.
bool MakeFolders(const QString& base, const QStringList& parts, QString* error) {
    QString at = base;
    for (const QString& part : parts) {
        at += QLatin1Char('/') + part;
        switch (NodeAt(at)) {
            case Node::kFolder:
                break;
            case Node::kMissing:
                if (::mkdir(QFile::encodeName(at).constData(), 0755) != 0) {
                    return Fail(error, QStringLiteral("cannot create folder ") + at);
                }
                break;
            default:
                return Fail(error, QStringLiteral("not a folder: ") + at);
        }
    }
    return true;
}

}  // namespace

// Accepts relative paths whose parts are all real names. A newline is refused because it would end
// the header line in the packed form. "a//b" and "a/" both fail through an empty part, and
// "a/../b" through its "..".
bool IsSafeMemberPath(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\n')) ||
        path.contains(QLatin1Char('\\')) || path.contains(QChar(0))) {
        return false;
    }
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            return false;
        }
    }
    return true;
}

// A folder is one header line; a file is a header line with its size, then the data and a newline.
// A file a/b of mode 0644 holding "hello" becomes "F 644 5 a/b", a newline, "hello" and a newline.
// The size lets the data hold newlines or a line "E", and the path comes last so that it may
// contain spaces.
QByteArray PackEntries(const std::vector<TreeEntry>& entries) {
    QByteArray out;
    for (const auto& e : entries) {
        const QByteArray mode = QByteArray::number(e.mode, 8);
        if (e.folder) {
            out += "D " + mode + ' ' + e.path.toUtf8() + '\n';
        } else {
            out += "F " + mode + ' ' + QByteArray::number(e.data.size()) + ' ' + e.path.toUtf8() +
                   '\n' + e.data + '\n';
        }
    }
    out += "E\n";
    return out;
}

bool PackTree(const QString& folder, QByteArray* out, QString* error) {
    if (!QFileInfo(folder).isDir()) {
        return Fail(error, QStringLiteral("not a folder: ") + folder);
    }
    std::vector<TreeEntry> entries;
    // QDir gives relative paths back unchanged, so the walk starts from the absolute one.
    const QDir base(QFileInfo(folder).absoluteFilePath());
    QDirIterator it(base.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        TreeEntry entry;
        entry.path = base.relativeFilePath(info.filePath());
        entry.mode = ModeOf(info);
        if (info.isSymLink()) {
            return Fail(error, QStringLiteral("symbolic links cannot be packed: ") + entry.path);
        }
        if (info.isDir()) {
            entry.folder = true;
        } else {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                return Fail(error, QStringLiteral("cannot read ") + info.filePath());
            }
            entry.data = file.readAll();
        }
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
    *out = PackEntries(entries);
    return true;
}

// Reads entries from *offset up to the "E" line, then moves *offset just past it, so a caller can
// go on with the bytes that follow. On failure *offset is unchanged, and entries may hold those
// read before the damage.
bool ParseTree(const QByteArray& bytes, int* offset, std::vector<TreeEntry>* entries,
               QString* error) {
    entries->clear();
    int at = *offset;
    while (true) {
        const int end = bytes.indexOf('\n', at);
        if (end < 0) {
            return Fail(error, QStringLiteral("truncated payload"));
        }
        const QByteArray line = bytes.mid(at, end - at);
        at = end + 1;
        if (line == "E") {
            break;
        }
        TreeEntry entry;
        bool ok = false;
        QByteArray rest;
        if (line.startsWith("D ")) {
            entry.folder = true;
            const int space = line.indexOf(' ', 2);
            entry.mode = line.mid(2, space - 2).toInt(&ok, 8);
            // A header without a second space leaves the path empty, which IsSafeMemberPath turns
            // down.
            rest = space > 0 ? line.mid(space + 1) : QByteArray();
        } else if (line.startsWith("F ")) {
            // In "F 644 5 a/b" the spaces are at 5 and 7, so the mode is "644", the size "5" and
            // the path starts at 8.
            const int first = line.indexOf(' ', 2);
            const int second = first > 0 ? line.indexOf(' ', first + 1) : -1;
            entry.mode = line.mid(2, first - 2).toInt(&ok, 8);
            bool sizeOk = false;
            const int size = line.mid(first + 1, second - first - 1).toInt(&sizeOk);
            // The newline after the data must be there too, hence the strict comparison. With the
            // header above at offset 0, the data starts at 12, a size of 5 puts the newline at 17,
            // and the next header starts at 18.
            ok = ok && sizeOk && second > 0 && size >= 0 && at + size < bytes.size() + 0 &&
                 bytes.at(at + size) == '\n';
            if (ok) {
                entry.data = bytes.mid(at, size);
                at += size + 1;
                rest = line.mid(second + 1);
            }
        }
        entry.path = QString::fromUtf8(rest);
        if (!ok || entry.mode < 0 || entry.mode > 0777) {
            return Fail(error, QStringLiteral("damaged payload entry"));
        }
        if (!IsSafeMemberPath(entry.path)) {
            return Fail(error, QStringLiteral("unsafe member path: ") + entry.path);
        }
        entries->push_back(entry);
    }
    *offset = at;
    return true;
}

// Runs over the entries twice, first to check and then to write. The second pass can still fail,
// on a full disk for instance, and what was written until then stays.
bool ExtractTree(const std::vector<TreeEntry>& entries, const QString& destination,
                 const QString& root, QString* error) {
    if (!IsInside(root, destination) || NodeAt(destination) != Node::kFolder) {
        return Fail(error, QStringLiteral("destination outside the simulated Mac: ") + destination);
    }
    // Everything is checked before anything is written: the member paths, and that nothing
    // already there would turn a folder into a link or a file into a folder.
    for (const auto& e : entries) {
        if (!IsSafeMemberPath(e.path)) {
            return Fail(error, QStringLiteral("unsafe member path: ") + e.path);
        }
        const QStringList parts = e.path.split(QLatin1Char('/'));
        QString at = destination;
        for (int i = 0; i < parts.size(); ++i) {
            at += QLatin1Char('/') + parts[i];
            const Node node = NodeAt(at);
            const bool last = i + 1 == parts.size();
            // Every part but the last must be a folder; the last must match the kind of the entry.
            const Node wanted = (last && !e.folder) ? Node::kFile : Node::kFolder;
            // Below a missing part nothing can exist, so the rest of the path needs no check.
            if (node == Node::kMissing) {
                break;
            }
            if (node != wanted) {
                return Fail(error, QStringLiteral("refusing to write through ") + at);
            }
        }
    }
    for (const auto& e : entries) {
        QStringList parts = e.path.split(QLatin1Char('/'));
        const QString name = parts.takeLast();
        if (!MakeFolders(destination, parts, error)) {
            return false;
        }
        const QString target = destination + QLatin1Char('/') + e.path;
        const Node node = NodeAt(target);
        if (e.folder) {
            // Creates the folder itself as well, and accepts one that is already there.
            if (!MakeFolders(destination, parts + QStringList{name}, error)) {
                return false;
            }
            ::chmod(QFile::encodeName(target).constData(), static_cast<mode_t>(e.mode | 0700));
            continue;
        }
        // Looked at again because an earlier entry may have created this path: a folder "a"
        // followed by a file "a" passes the first check when neither exists yet.
        if (node != Node::kMissing && node != Node::kFile) {
            return Fail(error, QStringLiteral("not a file: ") + target);
        }
        if (!WriteFileAtomically(target, e.data, error)) {
            return false;
        }
        ::chmod(QFile::encodeName(target).constData(), static_cast<mode_t>(e.mode));
    }
    return true;
}

}  // namespace Sorvane::Standin
