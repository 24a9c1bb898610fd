#pragma once

// Several programs doing the same work at once: each named program is a child process that runs
// `round(name, i)` for i from 0 to `rounds` - 1 and stops at the first round that answers false.

#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace mirn::testing {

// Whether every program finished every round.
template <class Round>
bool run_programs_at_once(std::initializer_list<const char*> names, int rounds, Round round) {
    std::vector<pid_t> children;
    for (const char* name : names) {
        const pid_t child = ::fork();
        if (child < 0) return false;
        if (child == 0) {
            for (int i = 0; i < rounds; ++i) {
                if (!round(std::string(name), i)) ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    bool all = true;
    for (const pid_t child : children) {
        int status = 0;
        all = ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
              WEXITSTATUS(status) == 0 && all;
    }
    return all;
}

}  // namespace mirn::testing
