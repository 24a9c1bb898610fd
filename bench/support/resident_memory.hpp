#pragma once

// A process's resident memory, as the benchmarks that start the real program report it.

#include <sys/types.h>

#include <fstream>
#include <string>

namespace mirn::bench {

// The process's resident memory in MB, from /proc.
inline double resident_mb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

}  // namespace mirn::bench
