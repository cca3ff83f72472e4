// A folder tree as one byte stream, the payload of the stand-in's packages and disk images:
//   "D <octal mode> <path>\n" for a folder,
//   "F <octal mode> <size> <path>\n" followed by <size> bytes and "\n" for a file,
//   "E\n" at the end.
// Paths are relative, '/'-separated, without empty, "." or ".." components.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace Sorvane::Standin {

struct TreeEntry {
    bool folder = false;
    int mode = 0644;
    QString path;
    QByteArray data;
};

bool IsSafeMemberPath(const QString& path);

// Packs the contents of `folder` (not the folder itself), sorted by path. Symbolic links are
// refused: a payload holds only folders and files.
bool PackTree(const QString& folder, QByteArray* out, QString* error);
QByteArray PackEntries(const std::vector<TreeEntry>& entries);
// Reads a tree starting at `*offset` and moves the offset past its end marker. Fails on any
// member path that is not safe.
bool ParseTree(const QByteArray& bytes, int* offset, std::vector<TreeEntry>* entries,
               QString* error);
// Writes the entries below `destination`, which must lie inside the simulated Mac `root`.
// Nothing is written through a symbolic link, so nothing lands outside `root`. Files are
// written under a temporary name and renamed into place.
bool ExtractTree(const std::vector<TreeEntry>& entries, const QString& destination,
                 const QString& root, QString* error);

}  // namespace Sorvane::Standin
