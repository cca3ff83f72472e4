#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

namespace Sorvane::Platform {

// One run of a command-line tool as a child process of the program: up to 30 000 ms to start
// and 30 000 ms to finish. Only a normal exit with code 0 within the limits is a success; a
// crash is a failure whatever code it leaves behind.
struct ToolRun {
    enum class Outcome { kNotStarted, kTimedOut, kFailed, kSucceeded };

    static constexpr int kStartMs = 30000;
    static constexpr int kFinishMs = 30000;

    Outcome outcome = Outcome::kNotStarted;
    QByteArray output;  // standard output of a tool that finished; used only after a success
                        // except for the answer of a refused signature check
    QByteArray errors;  // standard error of a tool that finished, for failure lines
    QString error;      // the process's error description
    int exitCode = 0;

    bool Succeeded() const { return outcome == Outcome::kSucceeded; }
    // The error description as UTF-8.
    std::string Error() const;
    // The error description, " exitCode: " and the exit code: the tail of failure lines.
    std::string ErrorAndCode() const;
};

// Runs the tool at the absolute macOS path `tool` (mapped through MacPath, never looked up in
// PATH) and waits for it. Its standard input is closed, so a tool that asks a question fails
// at once instead of waiting for an answer.
ToolRun RunTool(const QString& tool, const QStringList& arguments);

}  // namespace Sorvane::Platform
