#pragma once

// The operating system's release file ("/etc/os-release"): lines of KEY=value. Each line is
// trimmed; the value loses its surrounding double quotes and then its surrounding single quotes.
// A key keeps its first non-empty value; blank lines, comments and lines without "=" are skipped.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view kOsReleasePath = "/etc/os-release";

struct OsRelease {
    std::map<std::string, std::string, std::less<>> fields;

    // The field's value; none when the file has no non-empty one.
    std::optional<std::string> find(std::string_view key) const;
};

OsRelease parse_os_release(std::string_view text);
// None when the file cannot be read.
std::optional<OsRelease> read_os_release(const std::filesystem::path& path);

}  // namespace settings
