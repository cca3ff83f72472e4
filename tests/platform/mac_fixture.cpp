#include "tests/platform/mac_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

#include <cstdlib>

#include "tests/support/privilege.h"

namespace Sorvane::Test {

namespace {

QString OriginalPath() {
    static const QString path = qEnvironmentVariable("PATH");
    return path;
}

QStringList* kept = nullptr;

void RemoveKept() {
    AsRoot root;
    for (const QString& folder : *kept) {
        QDir(folder).removeRecursively();
    }
}

}  // namespace

void MacFixture::KeepUntilExit() {
    if (kept == nullptr) {
        kept = new QStringList;
        // Registered before the authorization exists, so it runs after its destructor.
        std::atexit(RemoveKept);
    }
    dir_.setAutoRemove(false);
    kept->append(dir_.path());
}

QString MacFixture::FixturePath() {
    return QStringLiteral(SORVANE_FIXTURE);
}

MacFixture::~MacFixture() {
    AsRoot root;
    if (dir_.autoRemove()) {
        dir_.remove();
    }
}

bool MacFixture::Create(const QStringList& answers, const QStringList& options) {
    if (!dir_.isValid()) {
        return false;
    }
    // The program runs as the suite's user: it must reach the Mac, its scratch and wrappers.
    QFile::setPermissions(dir_.path(), QFile::permissions(dir_.path()) | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup);
    QString output;
    if (!Fixture(QStringList{QStringLiteral("create"), dir_.filePath(QStringLiteral("mac")),
                             QStringLiteral("--answers"), answers.join(QLatin1Char(','))} +
                     options,
                 &output)) {
        return false;
    }
    root_ = output.trimmed();
    wrappers_ = dir_.filePath(QStringLiteral("wrappers"));
    QDir().mkpath(wrappers_);
    QDir().mkpath(Scratch(QString()));
    if (!GiveToUser(wrappers_) || !GiveToUser(Scratch(QString())) || !DropToUser()) {
        return false;
    }
    qputenv("SORVANE_SYSROOT", root_.toUtf8());
    qputenv("PATH",
            (wrappers_ + QLatin1Char(':') + At(QStringLiteral("usr/bin")) + QLatin1Char(':') +
             At(QStringLiteral("usr/sbin")) + QLatin1Char(':') + OriginalPath())
                .toUtf8());
    return true;
}

QString MacFixture::Scratch(const QString& relative) const {
    return dir_.filePath(QStringLiteral("scratch/") + relative);
}

bool MacFixture::Fixture(const QStringList& arguments, QString* output) const {
    AsRoot root;
    QProcess process;
    process.start(FixturePath(), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning().noquote() << "fixture" << arguments.join(QLatin1Char(' '))
                             << "failed:" << process.readAllStandardError();
        return false;
    }
    if (output != nullptr) {
        *output = QString::fromUtf8(process.readAllStandardOutput());
    }
    return true;
}

bool MacFixture::MakeFolder(const QString& relative) const {
    AsRoot root;
    return QDir().mkpath(At(relative));
}

bool MacFixture::RemoveAt(const QString& relative) const {
    AsRoot root;
    return QFileInfo(At(relative)).isDir() ? QDir(At(relative)).removeRecursively()
                                           : QFile::remove(At(relative));
}

bool MacFixture::PlaceCpconfig() const {
    return PlaceTool(QStringLiteral("opt/cprocsp/sbin/cpconfig"),
                     QStringLiteral(SORVANE_STANDIN_TOOLS_DIR) + QStringLiteral("/cpconfig"));
}

bool MacFixture::PlaceTool(const QString& relative, const QString& source) const {
    AsRoot root;
    const QString target = At(relative);
    QDir().mkpath(QFileInfo(target).path());
    QFile::remove(target);
    return QFile::copy(source, target);
}

bool MacFixture::AddTool(const QString& name, const QByteArray& script) const {
    QFile file(wrappers_ + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(script) != script.size()) {
        return false;
    }
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ExeOwner);
}

bool MacFixture::RemoveTool(const QString& name) const {
    return QFile::remove(wrappers_ + QLatin1Char('/') + name);
}

QString MacFixture::ToolPath(const QString& tool) {
    static const QStringList kSbin{QStringLiteral("pkgutil"), QStringLiteral("installer")};
    static const QStringList kBin{QStringLiteral("chmod"), QStringLiteral("cp"),
                                  QStringLiteral("mkdir"), QStringLiteral("mv"),
                                  QStringLiteral("rm")};
    if (kSbin.contains(tool)) {
        return QStringLiteral("usr/sbin/") + tool;
    }
    return (kBin.contains(tool) ? QStringLiteral("bin/") : QStringLiteral("usr/bin/")) + tool;
}

bool MacFixture::ReplaceTool(const QString& relative, const QByteArray& script) const {
    // The Mac's tools are root's; the user runs them.
    AsRoot root;
    QFile::remove(At(relative));
    QFile file(At(relative));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(script) != script.size()) {
        return false;
    }
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                               QFileDevice::ExeOther);
}

QList<QJsonObject> MacFixture::AuthorizationRecord() const {
    QList<QJsonObject> events;
    QFile file(At(QStringLiteral("var/db/standin/authorization/record.jsonl")));
    if (!file.open(QIODevice::ReadOnly)) {
        return events;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        QJsonObject event = QJsonDocument::fromJson(line).object();
        // The macOS layer starts each tool through the Mac's /bin/sh with its run script
        // ("-p", "-c", script, name, sleep, limit, tool, arguments...): show the tool it ran.
        const QJsonArray arguments = event.value(QStringLiteral("arguments")).toArray();
        const int script = arguments.toVariantList().indexOf(QStringLiteral("-c"));
        if (event.value(QStringLiteral("tool")).toString().endsWith(QLatin1String("/bin/sh")) &&
            script >= 0 && arguments.size() >= script + 6) {
            event.insert(QStringLiteral("tool"), arguments.at(script + 5));
            QJsonArray rest;
            for (int i = script + 6; i < arguments.size(); ++i) {
                rest.append(arguments.at(i));
            }
            event.insert(QStringLiteral("arguments"), rest);
        }
        events << event;
    }
    return events;
}

QList<QStringList> MacFixture::Launches(const QString& tool) const {
    QList<QStringList> launches;
    for (const QJsonObject& event : AuthorizationRecord()) {
        if (event.value(QStringLiteral("event")).toString() == QLatin1String("launch") &&
            event.value(QStringLiteral("tool")).toString().endsWith(tool)) {
            QStringList arguments;
            for (const QJsonValue& a : event.value(QStringLiteral("arguments")).toArray()) {
                arguments << a.toString();
            }
            launches << arguments;
        }
    }
    return launches;
}

bool MacFixture::MakeSignedPkg(const QString& path, const QStringList& receipts,
                               const QStringList& extra) const {
    const QString cert = Scratch(QStringLiteral("signer.der"));
    const QString key = Scratch(QStringLiteral("signer.key"));
    if (!QFile::exists(cert) &&
        !Fixture({QStringLiteral("cert"), cert, QStringLiteral("--cn"),
                  QStringLiteral("Fixture Developer"), QStringLiteral("--key-out"), key})) {
        return false;
    }
    QStringList arguments{QStringLiteral("pkg"), path};
    for (const QString& receipt : receipts) {
        arguments << QStringLiteral("--receipt") << receipt;
    }
    arguments << QStringLiteral("--sign-cert") << cert << QStringLiteral("--sign-key") << key;
    return Fixture(arguments + extra);
}

}  // namespace Sorvane::Test
