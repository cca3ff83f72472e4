/*
 * Starts one tool, waits for its start and its end under separate limits, and sorts the result
 * into an outcome. Output is collected only from a tool that ended in time.
 */
#include "platform/macos/tool_run.h"

#include <QProcess>

#include "platform/macos/mac_path.h"

namespace Sorvane::Platform {

std::string ToolRun::Error() const {
    return error.toStdString();
}

std::string ToolRun::ErrorAndCode() const {
    return Error() + " exitCode: " + std::to_string(exitCode);
}

ToolRun RunTool(const QString& tool, const QStringList& arguments) {
    ToolRun run;
    // A refused path keeps the default kNotStarted outcome and exit code 0.
    if (!tool.startsWith(QLatin1Char('/'))) {
        run.error = QStringLiteral("not an absolute tool path: ") + tool;
        return run;
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(MacPath(tool), arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(ToolRun::kStartMs)) {
        run.outcome = ToolRun::Outcome::kNotStarted;
    } else if (!process.waitForFinished(ToolRun::kFinishMs)) {
        run.outcome = ToolRun::Outcome::kTimedOut;
    } else {
        // A crash leaves no meaningful exit code, so code 0 counts only together with NormalExit.
        const bool normal = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        run.outcome = normal ? ToolRun::Outcome::kSucceeded : ToolRun::Outcome::kFailed;
        run.output = process.readAllStandardOutput();
        run.errors = process.readAllStandardError();
    }
    // Filled in after a success too, so a non-empty text is no sign of failure.
    run.error = process.errorString();
    run.exitCode = process.exitCode();
    // A tool still running here is killed by the QProcess destructor.
    return run;
}

}  // namespace Sorvane::Platform
