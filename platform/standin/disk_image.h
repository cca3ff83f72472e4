// The stand-in's disk image (.dmg) and the mount table of a simulated Mac:
//   "sorvane-dmg 1\n" "volume <name>\n" ["licence\n"] "tree\n" followed by a tree archive
// (tree_archive.h). An image with "licence" asks for the licence answer on standard input.
// Mounting extracts the tree into Volumes/<name> of the simulated Mac (Volumes/<name> 1, 2, ...
// when that is taken); the mount table, one "<mount point>\t<image>" line per mounted volume,
// remembers what detaching may remove.
#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

#include "platform/standin/tree_archive.h"

namespace Sorvane::Standin {

struct DiskImage {
    QString volume;
    bool licence = false;
    std::vector<TreeEntry> tree;
};

bool IsSafeVolumeName(const QString& name);
bool ReadDiskImage(const QString& path, DiskImage* image, QString* error);
QByteArray BuildDiskImage(const QString& volume, const QByteArray& tree, bool licence = false);

using Mount = std::pair<QString, QString>;  // mount point, image
std::vector<Mount> LoadMounts(const QString& root);
bool SaveMounts(const QString& root, const std::vector<Mount>& mounts, QString* error = nullptr);

}  // namespace Sorvane::Standin
