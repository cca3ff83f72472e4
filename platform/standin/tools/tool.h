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
// nothing, ignore a closed output and SIGTERM, exit 0 after MS), "stubborn" (the same, but
// print "stubborn: SIGTERM from PID" for each SIGTERM), "helper" (leave a process holding the
// output for MS, then go on), "stdin" (read standard input to its end first), "delay" (wait MS
// first), "flood" (print MS MiB of lines first), "forge-exit" (print "WORD exit 0" for each
// word of its parent's command line, exit 1 after MS) or "forge-pid" (ignore SIGTERM, print
// "WORD pid MS" for each such word after 300 ms, exit 0 after a minute).
bool FailureInjected(const QString& root, const char* tool, const QStringList& args);
// Test hook: var/db/standin/<tool>/after-check names a SOURCE and a TARGET file (one a line);
// called right after a check, it copies SOURCE over TARGET and removes the hook, as a process
// racing the check would do. A third line "link" makes TARGET a symbolic link to SOURCE instead.
// mv calls it as it starts, which stands for the moment after its caller's last check.
void AfterCheckHook(const QString& root, const char* tool);

}  // namespace Sorvane::Standin
