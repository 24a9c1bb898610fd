#pragma once

// What the About page shows of the device: read from system files each time the page is built,
// with a fallback for every file that cannot be read, and the workspace identity.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes::about {

inline constexpr std::string_view kUnknown = "unknown";
inline constexpr std::string_view kThisDevice = "this-device";

// The files the facts come from; tests point them at fixtures.
struct SystemFiles {
    std::filesystem::path os_release = "/etc/os-release";
    std::filesystem::path kernel_release = "/proc/sys/kernel/osrelease";
    std::filesystem::path uptime = "/proc/uptime";
    std::filesystem::path hostname = "/proc/sys/kernel/hostname";
    std::filesystem::path cpuinfo = "/proc/cpuinfo";
    std::filesystem::path meminfo = "/proc/meminfo";
};

inline constexpr std::size_t kIdentifierSize = 32;

struct WorkspaceIdentity {
    // The identity's name trimmed; none when that is empty.
    std::optional<std::string> display_name;
    std::array<std::uint8_t, kIdentifierSize> identifier{};
};

struct AboutFacts {
    std::string os;
    std::string kernel;
    std::string uptime;
    std::string hostname;
    std::string processor;
    std::string memory;
    // The machine's own architecture, as the kernel names it.
    std::string architecture;
    std::optional<WorkspaceIdentity> identity;
    // Without an active identity: how many identities the identity folder lists (none of them
    // active), or why the folder could not be read.
    std::size_t identities_available = 0;
    std::optional<std::string> identities_unreadable;
    // The simulated device's file while the program changes it instead of the machine.
    std::optional<std::string> simulated_device;
};

// Everything but the identity.
AboutFacts read_system_facts(const SystemFiles& files = {});
// The system facts and the active workspace identity, when there is one.
AboutFacts load_about_facts(const SystemFiles& files = {});
// The person's identity folder as About tells it: the active identity, else how many identities
// it lists or why it could not be read.
struct IdentityReading {
    std::optional<WorkspaceIdentity> active;
    std::size_t available = 0;
    std::optional<std::string> unreadable;
};
IdentityReading load_workspace_identity();

// "1d 1h 1m", "1h 2m", "0m" for the seconds since start.
std::string uptime_text(double seconds);
// The identity's first 8 bytes as four groups of four lower-case hex digits joined by "·"; none
// without an identity.
std::optional<std::string> identity_fingerprint_text(const AboutFacts& facts);

}  // namespace settings::panes::about
