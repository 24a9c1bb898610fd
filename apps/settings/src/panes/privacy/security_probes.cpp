/*
 * Probes the device's security state by running system programs and reading the EFI variables
 * folder, mapping each answer to one of the header's fixed labels. probe_security runs the three
 * checks in turn. Each check fails soft: a missing program, a nonzero exit or an unreadable file
 * yields "Unavailable" rather than an error.
 */
#include "panes/privacy/security_probes.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "bounded_command/run.hpp"
#include "collab/utf8.hpp"

namespace settings::panes::privacy {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Copies the arguments into a vector so callers can pass a braced list of literals;
// run_privacy_probe then views it as a span.
std::optional<std::string> probe(std::string_view program, std::vector<std::string> args) {
    return run_privacy_probe(program, args);
}

}  // namespace

std::optional<std::string> run_privacy_probe(std::string_view program,
                                             std::span<const std::string> args) {
    auto output = bounded_command::run(program, args, kProbeOutputLimit,
                                       std::chrono::duration_cast<std::chrono::milliseconds>(
                                           kProbeTimeLimit));
    // A runner failure and a nonzero exit both give no output at all, never partial text.
    if (!output || !output->succeeded()) return std::nullopt;
    return std::string(trimmed(mirn::collab::utf8::lossy(output->standard_output)));
}

std::string disk_encryption_state() {
    const auto source = probe("findmnt", {"-no", "SOURCE", "/"});
    // Only a device path becomes an argument of lsblk: anything else could read as an option.
    if (!source || !source->starts_with('/')) return std::string(kUnavailable);
    const auto types = probe("lsblk", {"-s", "-n", "-o", "TYPE", *source});
    if (!types) return std::string(kUnavailable);
    std::string_view rest = *types;
    while (!rest.empty()) {
        // Takes the output line by line; when no newline is left, find gives npos and the last
        // line runs to the end. For "disk\npart\ncrypt" the third line matches.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        if (trimmed(rest.substr(0, end)) == "crypt") return std::string(kEncrypted);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return std::string(kNotEncrypted);
}

std::string secure_boot_state(const std::filesystem::path& efivars) {
    std::error_code error;
    std::filesystem::directory_iterator entries(efivars, error);
    if (error) return std::string(kUnavailable);
    std::optional<std::filesystem::path> variable;
    // A failed step ends the scan before any match is stored, so it reports Disabled, the same as
    // a folder with no such variable.
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error) break;
        const std::string name = mirn::collab::utf8::lossy(entries->path().filename().native());
        if (name.starts_with("SecureBoot-")) {
            variable = entries->path();
            break;
        }
    }
    if (!variable) return std::string(kSecureBootDisabled);
    std::ifstream in(*variable, std::ios::binary);
    if (!in) return std::string(kUnavailable);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With fewer than five bytes there is no value after the attributes to read.
    if (in.bad() || bytes.size() < 5) return std::string(kUnavailable);
    // The first four bytes are the variable's attributes.
    return std::string(bytes[4] == 1 ? kSecureBootEnabled : kSecureBootDisabled);
}

std::string firewall_state() {
    // A missing or failing firewall-cmd gives no output, which compares unequal to "running", so
    // nft is tried next.
    if (probe("firewall-cmd", {"--state"}) == "running") return std::string(kFirewalld);
    const auto ruleset = probe("nft", {"list", "ruleset"});
    if (!ruleset) return std::string(kUnavailable);
    // nft succeeding with empty output means no rules at all, reported as not active.
    return std::string(ruleset->empty() ? kFirewallInactive : kNftables);
}

SecurityState probe_security(const std::filesystem::path& efivars) {
    return SecurityState{disk_encryption_state(), secure_boot_state(efivars), firewall_state()};
}

}  // namespace settings::panes::privacy
