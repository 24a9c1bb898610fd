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
// The part of it the process wrote ("Private_Dirty"), in KiB: what grows when it keeps more.
// The clean part is pages of its files that the kernel drops and reads back as the machine
// needs, by megabytes on a busy one, so a drift is read from this part.
std::optional<long> dirty_kib(pid_t pid);
// The number of threads of a process, from /proc/<pid>/status.
std::optional<long> thread_count(pid_t pid);
// The GL drivers and libraries mapped into a process (Mesa's *_dri.so, LLVM, libGL*, libEGL*).
std::vector<std::string> gl_mappings(pid_t pid);

}  // namespace startup_bench
