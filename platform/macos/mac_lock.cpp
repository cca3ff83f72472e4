#include "platform/macos/mac_lock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/logger.h"
#include "platform/macos/mac_path.h"
#include "platform/macos/privileged_run.h"

namespace Sorvane::Platform {

namespace {

// A folder of root alone on every Mac that any user can open.
constexpr char kLockFolder[] = "/Library/Application Support";

std::mutex lockMutex;
int lockDepth = 0;
int lockFd = -1;

// How long a step waits for another copy's step: about as long as a few privileged tools at
// their limit.
qint64 LockWaitMs() {
    return 3LL * PrivilegedToolLimitMs();
}

}  // namespace

MacLock::MacLock(std::string prefix) : prefix_(std::move(prefix)) {}

MacLock::~MacLock() {
    if (!held_) {
        return;
    }
    std::lock_guard<std::mutex> guard(lockMutex);
    if (--lockDepth == 0) {
        ::close(lockFd);  // lets go of the lock
        lockFd = -1;
    }
}

bool MacLock::Take() {
    if (held_) {
        return true;
    }
    std::lock_guard<std::mutex> guard(lockMutex);
    if (lockDepth > 0) {
        ++lockDepth;
        held_ = true;
        return true;
    }
    const auto fail = [this](const std::string& why) {
        Core::Logger::Log(prefix_ + why + "; this step is not done", Core::Logger::Level::kError,
                          true);
        return false;
    };
    const QString folder = MacPath(QString::fromLatin1(kLockFolder));
    // Not inherited by the tools: one that outlives its step must not hold the lock.
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // What root does is guarded by the staging checks; a folder others could swap, which those
    // refuse, could only make this lock fail or wait.
    if (fd < 0) {
        return fail(std::string("the lock folder ") + kLockFolder +
                    " cannot be opened: " + strerror(errno));
    }
    QElapsedTimer clock;
    clock.start();
    bool waiting = false;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return fail("the lock of this Mac cannot be taken: " + std::string(strerror(errno)));
        }
        if (clock.elapsed() > LockWaitMs()) {
            ::close(fd);
            return fail("another copy of the program is still configuring this Mac");
        }
        if (!waiting) {
            waiting = true;
            Core::Logger::Log(prefix_ +
                                  "another copy of the program is configuring this Mac; "
                                  "waiting for it",
                              Core::Logger::Level::kWarn, true);
        }
        QThread::msleep(100);
    }
    lockFd = fd;
    lockDepth = 1;
    held_ = true;
    return true;
}

}  // namespace Sorvane::Platform
