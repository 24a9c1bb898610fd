/*
 * Reads and writes a battery's charge-control threshold files under a given power-supply folder
 * and turns them into a ChargeCapability. read_capability checks the supply name, parses the
 * end-threshold file as a percentage and picks the control kind by whether a start-threshold file
 * exists. set_end_threshold builds on it: it reads the capability, checks write permission on
 * every file it will touch, lowers the start threshold when it sits at or above the new cap,
 * writes the end threshold, then reads everything back to confirm. Both file helpers open with
 * O_NOFOLLOW, so a symlink as the final path component makes the open fail.
 */
#include "os_actions/power/charge_sysfs.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

namespace mirn::os_actions::battery::sysfs {
namespace {

constexpr const char* kEndFile = "charge_control_end_threshold";
constexpr const char* kStartFile = "charge_control_start_threshold";
// Between a lowered start and the cap: the charger waits this much below the cap before it
// starts again, so it does not cycle on every percent.
constexpr std::uint32_t kStartGap = 5;

Error cap_unreadable(std::string_view supply, const std::string& why) {
    return {ErrorKind::Failed,
            fmt::format("the charge threshold of {} could not be read: {}", supply, why)};
}

// A threshold file holds one decimal number and a newline.
std::expected<std::uint32_t, std::string> read_percent(const std::filesystem::path& file) {
    // With O_NOFOLLOW a symlinked threshold file fails here with an errno message instead of being
    // followed.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    char buffer[32] = {};
    // A single read of at most 31 bytes, which leaves the buffer's last byte zero; a threshold
    // file is expected to fit in one read.
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    // errno is saved before close, which may overwrite it.
    const int read_errno = errno;
    ::close(fd);
    if (n < 0) return std::unexpected(std::string(std::strerror(read_errno)));
    std::string_view text(buffer, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Example: "80\n" trims to "80" and gives 80; "80%" fails because parsing stops before '%',
    // "101" fails the range, and an empty file fails the emptiness test.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 100) {
        return std::unexpected(std::string("not a percentage"));
    }
    return value;
}

std::expected<void, std::string> write_percent(const std::filesystem::path& file,
                                               std::uint32_t percent) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    // A cap of 80 is written as "80\n", matching the format read_percent expects.
    const std::string text = std::to_string(percent) + "\n";
    const ssize_t n = ::write(fd, text.data(), text.size());
    const int write_errno = errno;
    // The kernel answers a value it refuses at the write; a close error would be the same.
    if (::close(fd) != 0 && n >= 0) return std::unexpected(std::string(std::strerror(errno)));
    // A write error is reported only after the descriptor is closed.
    if (n < 0) return std::unexpected(std::string(std::strerror(write_errno)));
    return {};
}

std::vector<std::uint32_t> offered_with(std::uint32_t current) {
    std::vector<std::uint32_t> offered(std::begin(kOfferedCaps), std::end(kOfferedCaps));
    if (current >= 1 && current <= 100 && std::ranges::find(offered, current) == offered.end()) {
        offered.push_back(current);
        std::ranges::sort(offered);
    }
    return offered;
}

}  // namespace

bool valid_supply_name(std::string_view name) {
    // "." and ".." pass the character test below, so they are refused here. '/' is not an allowed
    // character, so a valid name cannot reach outside the folder.
    if (name.empty() || name == "." || name == ".." || name.size() > 64) return false;
    return std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
}

std::expected<std::optional<ChargeCapability>, Error> read_capability(
    const std::filesystem::path& folder, std::string_view supply) {
    // An invalid name is treated like a battery without an end threshold: no capability, not an
    // error.
    if (!valid_supply_name(supply)) return std::optional<ChargeCapability>();
    const auto battery = folder / supply;
    std::error_code ignored;
    // An error from exists is ignored and read as an absent file.
    if (!std::filesystem::exists(battery / kEndFile, ignored)) {
        return std::optional<ChargeCapability>();
    }
    auto end = read_percent(battery / kEndFile);
    if (!end) return std::unexpected(cap_unreadable(supply, end.error()));
    // Only the start file's presence is checked here. It is read later, in set_end_threshold.
    const bool has_start = std::filesystem::exists(battery / kStartFile, ignored);
    return ChargeCapability{
        offered_with(*end), *end,
        has_start ? ChargeControlKind::KernelStartStop : ChargeControlKind::KernelStopOnly};
}

std::expected<ChargeCapability, Error> set_end_threshold(const std::filesystem::path& folder,
                                                         std::string_view supply,
                                                         std::uint32_t percent) {
    // The capability is re-read from the files, so the kind used below is the one the hardware
    // shows now.
    auto capability = read_capability(folder, supply);
    if (!capability) return std::unexpected(capability.error());
    if (!*capability) {
        return std::unexpected(no_charge_cap_control());
    }
    // The range is checked after the capability. A battery without cap control therefore reports
    // that first, even for an out-of-range percent.
    if (percent < 1 || percent > 100) {
        return std::unexpected(
            Error{ErrorKind::Invalid,
                  fmt::format("the hardware does not support a {}% charge cap", percent)});
    }
    const auto battery = folder / supply;
    const auto end_file = battery / kEndFile;
    const auto start_file = battery / kStartFile;
    std::optional<std::uint32_t> start;
    if ((*capability)->kind == ChargeControlKind::KernelStartStop) {
        auto read = read_percent(start_file);
        if (!read) return std::unexpected(cap_unreadable(supply, read.error()));
        start = *read;
    }
    // The start threshold is moved only when it would not lie below the new cap. Example: start 75
    // and cap 60 moves it; start 40 and cap 80 leaves it alone.
    const bool move_start = start && *start >= percent;
    // The files belong to the administrator unless the system has handed them to this user;
    // nothing is written unless every file the change needs may be.
    if (::access(end_file.c_str(), W_OK) != 0 ||
        (move_start && ::access(start_file.c_str(), W_OK) != 0)) {
        return std::unexpected(Error{
            ErrorKind::Failed,
            fmt::format("only an administrator (root) may change the charge cap of {} on this "
                        "system",
                        supply)});
    }
    if (move_start) {
        // Example: a cap of 60 gives a start of 55. A cap of 3 gives 0 rather than wrapping below
        // zero.
        const std::uint32_t lowered = percent > kStartGap ? percent - kStartGap : 0;
        // The start is written before the end, so the start already lies below the new cap when
        // the end threshold is written.
        if (auto written = write_percent(start_file, lowered); !written) {
            return std::unexpected(
                Error{ErrorKind::Failed, fmt::format("the hardware refused a {}% start threshold "
                                                     "for {}: {}",
                                                     lowered, supply, written.error())});
        }
    }
    if (auto written = write_percent(end_file, percent); !written) {
        return std::unexpected(Error{
            ErrorKind::Failed,
            fmt::format("the hardware refused a {}% charge cap: {}", percent, written.error())});
    }
    // Reading back through read_capability returns what the hardware actually kept, with a fresh
    // offered list built around it.
    auto readback = read_capability(folder, supply);
    if (!readback) return std::unexpected(readback.error());
    if (!*readback || (*readback)->current != percent) {
        return std::unexpected(Error{
            ErrorKind::Failed, fmt::format("the hardware kept a {}% charge cap instead of {}%",
                                           *readback ? (*readback)->current : 100U, percent)});
    }
    return **readback;
}

}  // namespace mirn::os_actions::battery::sysfs
