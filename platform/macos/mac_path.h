#pragma once

#include <QString>

#include <sys/types.h>

namespace Sorvane::Platform {

// Where an absolute macOS path lies on this host. On a Mac it is the path itself; a stand-in
// build puts it below the simulated Mac named by SORVANE_SYSROOT. Every absolute macOS path
// this layer hands to a tool, a framework call or a process goes through here; log lines keep
// the unmapped form.
QString MacPath(const QString& path);

// The owner of what root makes: 0, on a Mac and in the simulated Mac, whose privileged tools
// run with effective uid 0 through a set-uid trampoline.
uid_t RootUid();

}  // namespace Sorvane::Platform
