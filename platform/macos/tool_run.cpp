#include "platform/macos/tool_run.h"

#include <QProcess>

namespace Sorvane::Platform {

std::string ToolRun::Error() const {
    return error.toStdString();
}

std::string ToolRun::ErrorAndCode() const {
    return Error() + " exitCode: " + std::to_string(exitCode);
}

ToolRun RunTool(const QString& program, const QStringList& arguments) {
    ToolRun run;
    QProcess process;
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(ToolRun::kStartMs)) {
        run.outcome = ToolRun::Outcome::kNotStarted;
    } else if (!process.waitForFinished(ToolRun::kFinishMs)) {
        run.outcome = ToolRun::Outcome::kTimedOut;
    } else {
        const bool normal = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        run.outcome = normal ? ToolRun::Outcome::kSucceeded : ToolRun::Outcome::kFailed;
        run.output = process.readAllStandardOutput();
    }
    run.error = process.errorString();
    run.exitCode = process.exitCode();
    // A tool still running here is killed by the QProcess destructor.
    return run;
}

}  // namespace Sorvane::Platform
