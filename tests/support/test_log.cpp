#include "tests/support/test_log.h"

#include <unistd.h>

#include "tests/support/privilege.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/global_holder.h"
#include "core/logger.h"

namespace Sorvane::Test {

std::unique_ptr<QTemporaryDir> UseTempDataDir() {
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid()) {
        return nullptr;
    }
    QDir(dir->path()).mkdir(QStringLiteral("Downloads"));
    // The program's data folder and Downloads are its user's, who is not root under the suite.
    if (::geteuid() == 0 && UserUid() != static_cast<uid_t>(-1) && !GiveToUser(dir->path())) {
        return nullptr;
    }
    Core::GlobalHolder::DataDir() = dir->path().toStdString();
    Core::GlobalHolder::DownloadDir() = QDir(dir->path()).filePath("Downloads").toStdString();
    Core::Logger::Enable(true);
    return dir;
}

QStringList LogLines() {
    QFile file(QString::fromStdString(Core::Logger::LogFilePath().u8string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

QStringList LogMessagesSince(int mark) {
    static const QRegularExpression prefix(QStringLiteral("^\\[[^\\]]*\\] "));
    QStringList out;
    const QStringList lines = LogLines();
    for (int i = mark; i < lines.size(); ++i) {
        out << QString(lines[i]).remove(prefix);
    }
    return out;
}

QStringList LogMessages() {
    return LogMessagesSince(0);
}

QStringList LogPartsSince(int mark) {
    QStringList out;
    for (const QString& message : LogMessagesSince(mark)) {
        out << message.split(QStringLiteral("\\n"));
    }
    return out;
}

}  // namespace Sorvane::Test
