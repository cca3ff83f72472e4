// Stand-in for the process listing of the Mac's libproc, over Linux's /proc.
#pragma once

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes the pids of `ppid`'s children (ended but uncollected ones too) into `buffer`, at most
// `buffersize` bytes of them; returns how many pids it wrote, or -1 on failure.
int proc_listchildpids(pid_t ppid, void* buffer, int buffersize);

#ifdef __cplusplus
}
#endif
