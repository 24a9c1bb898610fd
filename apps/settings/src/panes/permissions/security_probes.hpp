#pragma once

// The device's security state as the privacy page reports it: disk encryption (findmnt and
// lsblk), Secure Boot (the EFI variables folder) and the firewall (firewall-cmd, then nft). Each
// probe blocks on its program for up to 5 seconds, so they run off the UI thread.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace settings::panes::permissions {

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
// One entry of a folder listing: its file name, or the error read in its place.
using ListedEntry = std::expected<std::string, std::error_code>;
inline constexpr std::size_t kListingLimit = 65'536;
inline constexpr int kListingFailuresInARow = 8;
// The entries of `folder` in its own order, "." and ".." left out. An entry that fails to read
// stands as its error and the listing goes on; a run of failures, or the limit, ends it.
std::expected<std::vector<ListedEntry>, std::error_code> list_folder(
    const std::filesystem::path& folder);
// The file name of the first "SecureBoot-" variable listed; entries that failed are skipped.
std::optional<std::string> secure_boot_variable(std::span<const ListedEntry> listing);
// From the "SecureBoot-" variable of `efivars`: its fifth byte, after the attributes.
std::string secure_boot_state(const std::filesystem::path& efivars);
// "Active · firewalld", "Active · nftables", or "Not active", which is also the answer when
// nft, which needs privileges, gives none.
std::string firewall_state();

struct SecurityState {
    std::string disk_encryption;
    std::string secure_boot;
    std::string firewall;
    bool operator==(const SecurityState&) const = default;
};

SecurityState probe_security(const std::filesystem::path& efivars);

}  // namespace settings::panes::permissions
