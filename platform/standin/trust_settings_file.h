// The stand-in's trust settings: one file per trust domain, apart from any keychain as on a
// Mac, giving each certificate (by the SHA-256 of its DER) one trust result. The scripted
// answers of the trust prompt of the security tool live beside them.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace Sorvane::Standin {

enum class TrustDomain { kUser, kAdmin };

struct TrustSetting {
    QString fingerprint;  // FingerprintOf(der)
    QString result;       // "trustRoot", "trustAsRoot", "deny" or "unspecified"
};

// ROOT/var/db/standin/trust/{user,admin}.
QString TrustSettingsPath(const QString& root, TrustDomain domain);
// A missing file is an empty domain; false for a damaged one.
bool LoadTrustSettings(const QString& root, TrustDomain domain, std::vector<TrustSetting>* out);
// Sets (or replaces) the result of the certificate in the domain.
bool SetTrustSetting(const QString& root, TrustDomain domain, const QByteArray& der,
                     const QString& result, QString* error = nullptr);

// The scripted answers of the trust prompt, ROOT/var/db/standin/trust/answers: "allow",
// "deny" or "cancel" per line, taken in order, the last one staying; none means "allow".
bool WriteTrustAnswers(const QString& root, const QStringList& answers);
QString TakeTrustAnswer(const QString& root);

}  // namespace Sorvane::Standin
