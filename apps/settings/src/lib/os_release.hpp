#pragma once

// The operating system's own name, from its os-release file. Each caller chooses what to show
// when the file cannot be read or names nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

inline constexpr std::string_view kOsReleasePath = "/etc/os-release";

// The first non-empty PRETTY_NAME value, its surrounding double quotes and then single quotes
// stripped; none when the file cannot be read or holds no such line.
std::optional<std::string> os_release_pretty_name(
    const std::filesystem::path& path = std::filesystem::path(kOsReleasePath));

// The same reading of os-release text already in hand.
std::optional<std::string> pretty_name_of(std::string_view os_release_text);

}  // namespace settings
