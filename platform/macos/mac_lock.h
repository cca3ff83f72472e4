#pragma once

#include <string>

namespace Sorvane::Platform {

// One step that changes the Mac at a time, whichever copy of the program runs it: two copies
// would mount at the same /Volumes/<name>, detach each other's images and race on the staging
// folders. The lock is an flock(2) on /Library/Application Support, a folder of root alone on
// every Mac that any user can open, so nothing needs making before it and a copy that dies lets
// go of it. Held from Take() until the object goes; nested holders in one process share it.
class MacLock {
public:
    // `prefix` begins the log lines of the step ("Installing: ").
    explicit MacLock(std::string prefix);
    ~MacLock();

    MacLock(const MacLock&) = delete;
    MacLock& operator=(const MacLock&) = delete;

    // Waits while another copy holds the lock (logged once); false (logged) when it is still
    // held after the wait limit or cannot be taken.
    bool Take();

private:
    std::string prefix_;
    bool held_ = false;
};

}  // namespace Sorvane::Platform
