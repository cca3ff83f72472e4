// The scripted administrator dialog and the record of Authorization Services in a simulated Mac.
// Answers file: one answer a line ("grant", "deny" or "cancel"), taken in order by successive
// requests; the last answer stays for every later request. No answer at all means "deny".
// Record: one JSON object a line, in call order:
//   {"event":"request","rights":[...],"flags":3,"answer":"grant","status":0}
//   {"event":"launch","tool":"/abs/path","arguments":[...],"status":0}
//   {"event":"free","flags":8}
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace Sorvane::Standin {

struct AuthorizationEvent {
    QString event;  // "request", "launch" or "free"
    QStringList rights;
    unsigned flags = 0;
    QString answer;
    int status = 0;
    QString tool;
    QStringList arguments;
};

std::vector<AuthorizationEvent> ReadAuthorizationRecord(const QString& root);
void RecordAuthorizationEvent(const QString& root, const AuthorizationEvent& event);
// Takes the next answer and keeps the rest (the last answer is never taken away).
QString TakeAnswer(const QString& root);
bool WriteAnswers(const QString& root, const QStringList& answers);

}  // namespace Sorvane::Standin
