// What the stand-in's tool programs share: finding their simulated Mac, printing, failing.
#pragma once

#include <QString>
#include <QStringList>

namespace Sorvane::Standin {

// The simulated Mac the running tool lies in; when it lies in none (a tool run from the build
// folder), the one SORVANE_SYSROOT names. Empty when there is neither.
QString ToolSysroot();
// Whether the tool was started by AuthorizationExecuteWithPrivileges.
bool IsPrivileged();
QStringList ToolArguments(int argc, char** argv);
void Out(const QString& line);
// Prints "<tool>: <message>" to standard error and returns the exit code 1.
int Fail(const char* tool, const QString& message);

}  // namespace Sorvane::Standin
