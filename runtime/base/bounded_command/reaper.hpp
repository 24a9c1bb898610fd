#pragma once

#include <sys/types.h>

namespace mirn::bounded_command {

// Hands a started program that nobody waits for to the process's one reaper thread, which
// collects it when it exits so it never lingers as a zombie. The thread starts with the first
// program and is stopped and joined when the process ends; programs still running then are left
// to the system's init process, which collects them in turn.
void reap_when_done(pid_t pid);

}  // namespace mirn::bounded_command
