/*
 * Keeps a simulated Mac's authorization script and event record in files below its root.
 * RecordAuthorizationEvent appends an event as one line of JSON, and ReadAuthorizationRecord turns
 * such lines back into events. TakeAnswer removes the next answer from the front of the script and
 * stores the rest through WriteAnswers, which takes no lock of its own.
 */
#include "platform/standin/authorization_record.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/standin/sysroot.h"

namespace Sorvane::Standin {

std::vector<AuthorizationEvent> ReadAuthorizationRecord(const QString& root) {
    std::vector<AuthorizationEvent> events;
    QFile file(InSysroot(root, kRecordFile));
    if (!file.open(QIODevice::ReadOnly)) {
        return events;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        // A blank line, such as the piece after the final newline, or text that is no JSON object
        // gives an empty object and is skipped.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty()) {
            continue;
        }
        AuthorizationEvent e;
        e.event = o.value(QStringLiteral("event")).toString();
        for (const auto& r : o.value(QStringLiteral("rights")).toArray()) {
            e.rights << r.toString();
        }
        // Read as a double because toInt() would give 0 for flags above 2147483647; a double holds
        // every 32-bit value exactly.
        e.flags = static_cast<unsigned>(o.value(QStringLiteral("flags")).toDouble());
        e.answer = o.value(QStringLiteral("answer")).toString();
        // Not written for "free" events, which therefore read back with status 0.
        e.status = o.value(QStringLiteral("status")).toInt();
        e.tool = o.value(QStringLiteral("tool")).toString();
        for (const auto& a : o.value(QStringLiteral("arguments")).toArray()) {
            e.arguments << a.toString();
        }
        events.push_back(e);
    }
    return events;
}

void RecordAuthorizationEvent(const QString& root, const AuthorizationEvent& e) {
    QJsonObject o{{QStringLiteral("event"), e.event}};
    if (e.event == QLatin1String("request")) {
        o.insert(QStringLiteral("rights"), QJsonArray::fromStringList(e.rights));
        o.insert(QStringLiteral("flags"), static_cast<double>(e.flags));
        o.insert(QStringLiteral("answer"), e.answer);
        o.insert(QStringLiteral("status"), e.status);
    } else if (e.event == QLatin1String("launch")) {
        o.insert(QStringLiteral("tool"), e.tool);
        o.insert(QStringLiteral("arguments"), QJsonArray::fromStringList(e.arguments));
        o.insert(QStringLiteral("status"), e.status);
    } else {
        o.insert(QStringLiteral("flags"), static_cast<double>(e.flags));
    }
    // Compact JSON has no line breaks and escapes those inside strings, so the reader can split
    // the file at newlines.
    AppendLine(InSysroot(root, kRecordFile), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString TakeAnswer(const QString& root) {
    const QString path = InSysroot(root, kAnswersFile);
    if (!QFile::exists(path)) {
        return QStringLiteral("deny");
    }
    // Serialises processes that ask at the same time; the answers file itself is replaced.
    const int fd = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::flock(fd, LOCK_EX);
    }
    QStringList answers;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString answer = QString::fromUtf8(line).trimmed();
            if (!answer.isEmpty()) {
                answers << answer;
            }
        }
    }
    QString answer = answers.isEmpty() ? QStringLiteral("deny") : answers.takeFirst();
    // The last answer stays in the file and serves all later requests: "grant", "cancel" gives
    // grant once and then cancel each time.
    if (!answers.isEmpty()) {
        WriteAnswers(root, answers);
    }
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
    return answer;
}

// An empty list leaves a single newline, which TakeAnswer reads as no answers and so as "deny".
bool WriteAnswers(const QString& root, const QStringList& answers) {
    return WriteFileAtomically(InSysroot(root, kAnswersFile),
                               answers.join(QLatin1Char('\n')).toUtf8() + '\n');
}

}  // namespace Sorvane::Standin
