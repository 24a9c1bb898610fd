#pragma once

// The kernel's memory figures ("/proc/meminfo"): lines "Field:   <number> kB".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace settings::panes::about {

inline constexpr std::string_view kMeminfoPath = "/proc/meminfo";

// The bytes of `field` ("MemTotal", "MemAvailable"...): the first line that starts with the
// field and ":", its first number read as KiB, times 1024, saturating. None when there is no such
// line or its number does not read.
std::optional<std::uint64_t> meminfo_bytes(std::string_view text, std::string_view field);
// As above, from the file; none when it cannot be read.
std::optional<std::uint64_t> read_meminfo_bytes(const std::filesystem::path& path,
                                                std::string_view field);

}  // namespace settings::panes::about
