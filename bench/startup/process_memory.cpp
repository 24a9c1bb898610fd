/*
 * Reads per-process figures from Linux /proc text files: smaps_rollup for memory sizes, status for
 * thread counts and context switches, and maps for the mapped GL libraries. One shared helper
 * finds the first line that starts with a key and parses the number after it; a missing file, key
 * or number yields nullopt.
 */
#include "process_memory.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace startup_bench {
namespace {

// Builds the /proc path; pid 1234 with "status", for example, gives "/proc/1234/status".
std::string proc_file(pid_t pid, const char* name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// The number after `key` on the first line that starts with it.
std::optional<long> field(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 is a prefix test, so a line such as "Private_Clean:" does not
        // match the key "Pss:".
        if (line.rfind(key, 0) != 0) continue;
        std::istringstream rest(line.substr(key.size()));
        long value = 0;
        // The stream skips leading spaces, so "Pss:   5120 kB" gives 5120; a line whose number
        // fails to parse falls through to later lines.
        if (rest >> value) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<long> pss_kib(pid_t pid) { return field(proc_file(pid, "smaps_rollup"), "Pss:"); }

std::optional<long> private_kib(pid_t pid) {
    const std::string file = proc_file(pid, "smaps_rollup");
    const auto clean = field(file, "Private_Clean:");
    const auto dirty = field(file, "Private_Dirty:");
    // Both fields are required; if either is missing the result is nullopt rather than a partial
    // sum.
    if (!clean || !dirty) return std::nullopt;
    return *clean + *dirty;
}

std::optional<long> anonymous_kib(pid_t pid) {
    return field(proc_file(pid, "smaps_rollup"), "Anonymous:");
}

std::optional<long> thread_count(pid_t pid) {
    return field(proc_file(pid, "status"), "Threads:");
}

long voluntary_switches(pid_t pid) {
    long total = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    // With the error_code overload, a process that is gone yields no entries and a total of 0; a
    // task whose status cannot be read adds 0.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        total += field((task.path() / "status").string(), "voluntary_ctxt_switches:").value_or(0);
    }
    return total;
}

std::vector<std::string> gl_mappings(pid_t pid) {
    std::vector<std::string> found;
    std::ifstream in(proc_file(pid, "maps"));
    std::string line;
    while (std::getline(in, line)) {
        // The path starts at the first slash; anonymous mappings have no path and are skipped.
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        // Matches on the file name only; "/usr/lib/libEGL.so.1", for example, gives "libEGL.so.1",
        // which starts with "libEGL".
        const std::string name = path.substr(path.rfind('/') + 1);
        const bool gl = name.find("_dri.so") != std::string::npos ||
                        name.rfind("libLLVM", 0) == 0 || name.rfind("libGL", 0) == 0 ||
                        name.rfind("libEGL", 0) == 0;
        // A library appears on several lines of maps, one per segment, so each path is kept once.
        if (gl && std::find(found.begin(), found.end(), path) == found.end()) {
            found.push_back(path);
        }
    }
    return found;
}

}  // namespace startup_bench
