#include <libproc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The parent pid in /proc/PID/stat: the field after the state, which follows the last ')'.
pid_t ParentOf(const char* pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char text[512];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) {
        return -1;
    }
    text[got] = '\0';
    const char* end = std::strrchr(text, ')');
    if (end == nullptr || end[1] == '\0' || end[2] == '\0') {
        return -1;
    }
    return static_cast<pid_t>(std::strtol(end + 4, nullptr, 10));
}

}  // namespace

extern "C" int proc_listchildpids(pid_t ppid, void* buffer, int buffersize) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return -1;
    }
    auto* pids = static_cast<pid_t*>(buffer);
    const int room = buffer ? buffersize / static_cast<int>(sizeof(pid_t)) : 0;
    int count = 0;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || ParentOf(entry->d_name) != ppid) {
            continue;
        }
        if (count < room) {
            pids[count] = static_cast<pid_t>(pid);
        }
        ++count;
    }
    ::closedir(proc);
    return count < room ? count : room;
}
