/*
 * Keeps, for each trust domain, a text file of certificate fingerprints with their results, and a
 * separate queue of prepared answers. A settings file starts with the magic line, followed by one
 * "FINGERPRINT RESULT" line per certificate. Changing a setting loads the whole file, edits the
 * list and writes it back atomically. A missing file means no settings, while a damaged one is an
 * error and is not overwritten. There is no locking, so two writers at once can lose a change.
 */
#include "platform/standin/trust_settings_file.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include "platform/standin/sysroot.h"
#include "platform/standin/x509_file.h"

namespace Sorvane::Standin {

namespace {

constexpr char kMagic[] = "sorvane-trust 1";
constexpr char kAnswers[] = "var/db/standin/trust/answers";

// Reports existence apart from the contents, so that callers can tell a missing file from one that
// is empty or cannot be opened; the last two both give empty bytes.
QByteArray ReadFile(const QString& path, bool* exists) {
    QFile file(path);
    *exists = file.exists();
    return *exists && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool KnownResult(const QString& result) {
    return result == QLatin1String("trustRoot") || result == QLatin1String("trustAsRoot") ||
           result == QLatin1String("deny") || result == QLatin1String("unspecified");
}

}  // namespace

QString TrustSettingsPath(const QString& root, TrustDomain domain) {
    return root + (domain == TrustDomain::kAdmin ? QStringLiteral("/var/db/standin/trust/admin")
                                                 : QStringLiteral("/var/db/standin/trust/user"));
}

// Returns true with an empty list when there is no file. On false, out may already hold the
// entries before the damaged line and must not be used.
bool LoadTrustSettings(const QString& root, TrustDomain domain, std::vector<TrustSetting>* out) {
    out->clear();
    bool exists = false;
    const QList<QByteArray> lines = ReadFile(TrustSettingsPath(root, domain), &exists).split('\n');
    if (!exists) {
        return true;
    }
    // An empty or unreadable file also fails here, because split returns one empty line for empty
    // bytes.
    if (lines.first() != kMagic) {
        return false;
    }
    for (int i = 1; i < lines.size(); ++i) {
        // The newline at the end of the file gives one empty last element, which is not an entry.
        if (lines[i].isEmpty()) {
            continue;
        }
        const QList<QByteArray> fields = lines[i].split(' ');
        if (fields.size() != 2 || !KnownResult(QString::fromUtf8(fields[1]))) {
            return false;
        }
        out->push_back({QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1])});
    }
    return true;
}

// Adds the certificate or changes its result, so setting it twice leaves one line. The result must
// be a word KnownResult accepts, since LoadTrustSettings rejects the whole file over any other.
bool SetTrustSetting(const QString& root, TrustDomain domain, const QByteArray& der,
                     const QString& result, QString* error) {
    std::vector<TrustSetting> settings;
    if (!LoadTrustSettings(root, domain, &settings)) {
        if (error) {
            *error = QStringLiteral("damaged trust settings: ") + TrustSettingsPath(root, domain);
        }
        return false;
    }
    const QString fingerprint = FingerprintOf(der);
    bool replaced = false;
    for (auto& setting : settings) {
        if (setting.fingerprint == fingerprint) {
            setting.result = result;
            replaced = true;
        }
    }
    if (!replaced) {
        settings.push_back({fingerprint, result});
    }
    QByteArray bytes = QByteArray(kMagic) + '\n';
    for (const auto& setting : settings) {
        bytes += setting.fingerprint.toUtf8() + ' ' + setting.result.toUtf8() + '\n';
    }
    return WriteFileAtomically(TrustSettingsPath(root, domain), bytes, error);
}

bool WriteTrustAnswers(const QString& root, const QStringList& answers) {
    const QString path = root + QLatin1Char('/') + QLatin1String(kAnswers);
    // No answers means no file, and then TakeTrustAnswer returns "allow". Having nothing to remove
    // counts as success.
    if (answers.isEmpty()) {
        return !QFile::exists(path) || QFile::remove(path);
    }
    return WriteFileAtomically(path, answers.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// Takes the first answer and writes back the rest, but leaves the last one in the file to be
// repeated. With "deny" and "allow" queued, the first call returns "deny" and every later one
// "allow", until new answers are written.
QString TakeTrustAnswer(const QString& root) {
    bool exists = false;
    QStringList answers;
    for (const QByteArray& line :
         ReadFile(root + QLatin1Char('/') + QLatin1String(kAnswers), &exists).split('\n')) {
        const QString word = QString::fromUtf8(line).trimmed();
        if (!word.isEmpty()) {
            answers << word;
        }
    }
    if (answers.isEmpty()) {
        return QStringLiteral("allow");
    }
    const QString answer = answers.takeFirst();
    if (!answers.isEmpty()) {
        WriteTrustAnswers(root, answers);
    }
    return answer;
}

}  // namespace Sorvane::Standin
