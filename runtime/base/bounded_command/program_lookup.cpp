/*
 * Resolves a program name to the file to execute, and gets the search path either from the live
 * environment or from a copy taken earlier. find_program checks the name, takes a name holding a
 * slash as given, and otherwise walks the colon-separated folders in order. The other functions
 * only supply the path it searches.
 */
#include "bounded_command/program_lookup.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace mirn::bounded_command {
namespace {

constexpr std::string_view kDefaultSearchPath = "/bin:/usr/bin";

// A directory, or a file without execute permission, is passed over, so the search goes on to the
// next folder.
bool is_executable_file(const std::string& candidate) {
    struct stat info {};
    return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(candidate.c_str(), X_OK) == 0;
}

}  // namespace

std::expected<std::filesystem::path, Error> find_program(
    std::string_view program, std::optional<std::string_view> search_path) {
    if (program.empty()) return std::unexpected(errors::empty_program());
    if (program.find('\0') != std::string_view::npos) {
        return std::unexpected(errors::nul_in_argument(program, 0));
    }
    // Such a name is only checked to exist, not to be an executable regular file.
    if (program.find('/') != std::string_view::npos) {
        const std::string given(program);
        if (::access(given.c_str(), F_OK) != 0) return std::unexpected(errors::not_found(program));
        return std::filesystem::path(given);
    }

    std::string_view remaining = search_path.value_or(kDefaultSearchPath);
    while (true) {
        // For "/usr/bin::tools:/bin" the folders are "/usr/bin", "", "tools" and "/bin", and the
        // middle two are skipped. With no colon left, substr takes the rest and the loop stops
        // after that folder.
        const auto colon = remaining.find(':');
        const std::string_view folder = remaining.substr(0, colon);
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate(folder);
            candidate.push_back('/');
            candidate.append(program);
            if (is_executable_file(candidate)) return std::filesystem::path(std::move(candidate));
        }
        if (colon == std::string_view::npos) break;
        remaining.remove_prefix(colon + 1);
    }
    return std::unexpected(errors::not_found(program));
}

std::expected<std::filesystem::path, Error> find_program_on_path(std::string_view program) {
    const char* path = std::getenv("PATH");
    return find_program(program,
                        path == nullptr ? std::nullopt : std::optional<std::string_view>(path));
}

std::optional<std::string_view> search_path_of(const std::vector<std::string>& environment) {
    constexpr std::string_view kName = "PATH=";
    for (const std::string& entry : environment) {
        if (entry.starts_with(kName)) return std::string_view(entry).substr(kName.size());
    }
    return std::nullopt;
}

std::vector<std::string> environment_snapshot() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

}  // namespace mirn::bounded_command
