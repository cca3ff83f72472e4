#include "platform/macos/mac_path.h"

#ifndef __APPLE__
#include <QtGlobal>
#endif

namespace Sorvane::Platform {

QString MacPath(const QString& path) {
#ifdef __APPLE__
    return path;
#else
    if (!path.startsWith(QLatin1Char('/'))) {
        return path;
    }
    // Read on every call: tests and the demo point it at a fresh simulated Mac at run time.
    QString root = qEnvironmentVariable("SORVANE_SYSROOT");
    while (root.endsWith(QLatin1Char('/'))) {
        root.chop(1);
    }
    return root + path;
#endif
}

uid_t RootUid() {
    return 0;
}

}  // namespace Sorvane::Platform
