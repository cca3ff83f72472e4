// What the stand-in's tool programs share: finding their simulated Mac, printing, failing.
#pragma once

#include <QString>
#include <QStringList>

namespace Sorvane::Standin {

// The simulated Mac the running tool lies in; when it lies in none (a tool run from the build
// folder), the one SORVANE_SYSROOT names. Empty when there is neither.
QString ToolSysroot();
// Whether the tool runs as root (effective uid 0), as a privileged launch makes it.
bool IsPrivileged();
QStringList ToolArguments(int argc, char** argv);
void Out(const QString& line);
// Prints "<tool>: <message>" to standard error and returns the exit code 1.
int Fail(const char* tool, const QString& message);
// Whether the simulated Mac makes this run fail: var/db/standin/fail/<tool> lists first
// arguments ("--info", "detach", ...) or "*" for every run. A run listed the same way in
// var/db/standin/hang/<tool> prints progress lines until its output is closed. Lines
// "FIRST-ARGUMENT BEHAVIOUR [MS]" in var/db/standin/behave/<tool> make a run: "silent" (print
// nothing, ignore a closed output and SIGTERM, exit 0 after MS), "helper" (leave a process
// holding the output for MS, then go on), "stdin" (read standard input to its end first) or
// "delay" (wait MS first).
bool FailureInjected(const QString& root, const char* tool, const QStringList& args);
// Test hook: var/db/standin/<tool>/after-check names a SOURCE and a TARGET file (one a line);
// called right after a check, it copies SOURCE over TARGET and removes the hook, as a process
// racing the check would do.
void AfterCheckHook(const QString& root, const char* tool);

}  // namespace Sorvane::Standin
