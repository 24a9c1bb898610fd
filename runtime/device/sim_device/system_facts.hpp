#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Facts the simulated device takes from the real machine when it is seeded.
namespace mirn::sim_device {

// The machine's zone: the trimmed text of `timezone_file` when not empty, else what the
// `localtime_link` points at after "zoneinfo/"; none when neither tells.
std::optional<std::string> system_timezone(
    const std::filesystem::path& timezone_file = "/etc/timezone",
    const std::filesystem::path& localtime_link = "/etc/localtime");

struct SystemUser {
    std::string name;
    std::string full_name;
    std::uint32_t uid = 0;
    bool administrator = false;
};

// Regular login accounts of `passwd` (uid 1000 to 59999, a login shell), administrators being the
// listed members of "wheel" or "sudo" in `group`. Unreadable files give an empty list.
std::vector<SystemUser> system_users(const std::filesystem::path& passwd = "/etc/passwd",
                                     const std::filesystem::path& group = "/etc/group");

}  // namespace mirn::sim_device
