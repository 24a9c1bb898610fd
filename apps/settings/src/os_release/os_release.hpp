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

// The system's own name: the first non-empty PRETTY_NAME; none when the file cannot be read or
// holds none. Each caller chooses what to show then.
std::optional<std::string> os_release_pretty_name(
    const std::filesystem::path& path = std::filesystem::path(kOsReleasePath));
std::optional<std::string> pretty_name_of(std::string_view os_release_text);

}  // namespace settings
