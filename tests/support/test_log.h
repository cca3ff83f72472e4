#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace Sorvane::Test {

// Points the process-wide state at a fresh temporary data folder (with "Downloads"),
// opens the run's log file there and returns the folder, which lives as long as the result.
std::unique_ptr<QTemporaryDir> UseTempDataDir();

// The lines of the open log file, without line ends.
QStringList LogLines();

// The log lines without their time stamps: "[LEVEL] text".
QStringList LogMessages();

// Messages logged since `mark` (a LogLines().size() taken earlier).
QStringList LogMessagesSince(int mark);

// Messages logged since `mark`, each cut at its escaped line feeds ("\\n"): the parts of a
// multi-line text, which the log keeps on one line.
QStringList LogPartsSince(int mark);

}  // namespace Sorvane::Test
