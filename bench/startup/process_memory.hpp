#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace startup_bench {

// Proportional set size of a process in KiB, from /proc/<pid>/smaps_rollup.
std::optional<long> pss_kib(pid_t pid);
// Memory only this process maps, in KiB ("Private_Clean" and "Private_Dirty" of smaps_rollup):
// unlike the proportional size it does not move when other processes map the same libraries.
std::optional<long> private_kib(pid_t pid);
// Its anonymous memory ("Anonymous"), in KiB: the heap, the stacks and what the libraries
// allocate, which is what grows when the program keeps more. File pages are left out, clean or
// dirty: a program just built still has its own file's pages dirty in the page cache until they
// are written back, which reads as megabytes that vanish half a minute later.
std::optional<long> anonymous_kib(pid_t pid);
// The number of threads of a process, from /proc/<pid>/status.
std::optional<long> thread_count(pid_t pid);
// How often the threads of a process went to sleep so far ("voluntary_ctxt_switches" of each
// /proc/<pid>/task/*/status): each wake-up ends in one.
long voluntary_switches(pid_t pid);
// The GL drivers and libraries mapped into a process (Mesa's *_dri.so, LLVM, libGL*, libEGL*).
std::vector<std::string> gl_mappings(pid_t pid);

}  // namespace startup_bench
