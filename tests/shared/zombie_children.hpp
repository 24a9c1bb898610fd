#pragma once

// The children of a process that have ended and were never collected (zombies), by name, read
// from /proc: a program that starts helpers must not leave them lying about as it runs on.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace mirn::testing {

// The names (as the kernel keeps them, at most 15 characters) of `parent`'s zombie children.
inline std::vector<std::string> zombie_children(pid_t parent) {
    std::vector<std::string> zombies;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        if (!file || !std::getline(file, stat)) continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses of its own.
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        if (!(rest >> state >> ppid) || ppid != parent || state != 'Z') continue;
        zombies.push_back(stat.substr(open + 1, close - open - 1));
    }
    return zombies;
}

}  // namespace mirn::testing
