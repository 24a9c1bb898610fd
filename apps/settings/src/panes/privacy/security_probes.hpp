#pragma once

// The device's security state as the privacy page reports it: disk encryption (findmnt and
// lsblk), Secure Boot (the EFI variables folder) and the firewall (firewall-cmd, then nft). Each
// probe blocks on its program for up to 5 seconds, so they run off the UI thread.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace settings::panes::privacy {

inline constexpr std::size_t kProbeOutputLimit = 1'048'576;
inline constexpr std::chrono::seconds kProbeTimeLimit{5};
inline constexpr std::string_view kEfiVariablesFolder = "/sys/firmware/efi/efivars";

inline constexpr std::string_view kUnavailable = "Unavailable";
inline constexpr std::string_view kEncrypted = "Encrypted";
inline constexpr std::string_view kNotEncrypted = "Not encrypted";
inline constexpr std::string_view kSecureBootEnabled = "Enabled";
inline constexpr std::string_view kSecureBootDisabled = "Disabled";
inline constexpr std::string_view kFirewalld = "Active · firewalld";
inline constexpr std::string_view kNftables = "Active · nftables";
inline constexpr std::string_view kFirewallInactive = "Not active";

// Runs `program` (found on PATH) with `args` under the probe limits. Its standard output,
// decoded as UTF-8 with invalid bytes replaced and trimmed of white space; none when the runner
// fails or the program exits with a status other than 0.
std::optional<std::string> run_privacy_probe(std::string_view program,
                                             std::span<const std::string> args);

// "Encrypted" when the root file system's block device stack holds a "crypt" layer.
std::string disk_encryption_state();
// From the "SecureBoot-" variable of `efivars`: its fifth byte, after the attributes.
std::string secure_boot_state(const std::filesystem::path& efivars);
// "Active · firewalld", "Active · nftables", "Not active", or "Unavailable" when nft, which
// needs privileges, gives no answer.
std::string firewall_state();

struct SecurityState {
    std::string disk_encryption;
    std::string secure_boot;
    std::string firewall;
    bool operator==(const SecurityState&) const = default;
};

SecurityState probe_security(const std::filesystem::path& efivars);

}  // namespace settings::panes::privacy
