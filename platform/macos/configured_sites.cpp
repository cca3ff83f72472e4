#include "platform/macos/configured_sites.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>

#include "core/logger.h"
#include "platform/macos/mac_path.h"

namespace Sorvane::Platform {

namespace {

constexpr char kFolder[] = "/Users/Shared/Sorvane";
constexpr char kFile[] = "/Users/Shared/Sorvane/trusted-sites.txt";
constexpr char kPrefix[] = "ConfiguredSites: ";
// The record is a few lines; anything bigger is not ours.
constexpr qint64 kMaxBytes = 1 << 20;

std::set<std::string> Read() {
    std::set<std::string> sites;
    QFile file(MacPath(QString::fromLatin1(kFile)));
    if (file.size() > kMaxBytes || !file.open(QIODevice::ReadOnly)) {
        return sites;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) {
            sites.insert(line.toStdString());
        }
    }
    return sites;
}

bool Fail(const std::string& why) {
    Core::Logger::Log(std::string(kPrefix) + why, Core::Logger::Level::kError, true);
    return false;
}

}  // namespace

bool ConfiguredSites::Recorded(const std::set<std::string>& sites) {
    const std::set<std::string> recorded = Read();
    for (const std::string& site : sites) {
        if (recorded.count(site) == 0) {
            return false;
        }
    }
    return true;
}

bool ConfiguredSites::Record(const std::set<std::string>& sites) {
    const QString folder = MacPath(QString::fromLatin1(kFolder));
    const QFileInfo info(folder);
    if (info.isSymLink()) {
        return Fail(std::string("refused ") + kFolder + ": a symbolic link");
    }
    if (!info.isDir()) {
        if (!QDir().mkdir(folder)) {
            return Fail(std::string("could not make ") + kFolder);
        }
        // Every user of the Mac may record after this one.
        QFile::setPermissions(
            folder, QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser |
                        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    }
    std::set<std::string> all = Read();
    all.insert(sites.begin(), sites.end());
    QByteArray text;
    for (const std::string& site : all) {
        text += QByteArray::fromStdString(site) + '\n';
    }
    // Written aside and renamed into place: a reader sees the old record or the new one.
    QSaveFile file(MacPath(QString::fromLatin1(kFile)));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        return Fail(std::string("could not write ") + kFile + ": " +
                    file.errorString().toStdString());
    }
    QFile::setPermissions(file.fileName(), QFileDevice::ReadUser | QFileDevice::WriteUser |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return true;
}

}  // namespace Sorvane::Platform
