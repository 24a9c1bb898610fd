/*
 * Runs the security probes behind the privacy page. Each outside program goes through
 * run_privacy_probe, which bounds output size and run time and gives none on any failure. Each
 * state function then turns a failed probe into "Unavailable" or a negative answer. probe_security
 * calls the three in turn on the caller's thread. Up to four programs can run, each for up to
 * kProbeTimeLimit, plus a folder listing and a file read.
 */
#include "panes/permissions/security_probes.hpp"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

#include "atomic_file/safe_read.hpp"
#include "bounded_command/run.hpp"
#include "collab/utf8.hpp"

namespace settings::panes::permissions {
namespace {

// The six ASCII white-space characters, checked directly instead of through locale-dependent
// character classes.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Lets callers pass a braced list of arguments to the span-taking runner.
std::optional<std::string> probe(std::string_view program, std::vector<std::string> args) {
    return run_privacy_probe(program, args);
}

}  // namespace

std::optional<std::string> run_privacy_probe(std::string_view program,
                                             std::span<const std::string> args) {
    auto output = mirn::bounded_command::run(
        program, args, kProbeOutputLimit,
        std::chrono::duration_cast<std::chrono::milliseconds>(kProbeTimeLimit));
    // A runner failure and a nonzero exit both give none, so callers cannot tell them apart.
    if (!output || !output->succeeded()) return std::nullopt;
    return std::string(trimmed(mirn::collab::utf8::lossy(output->standard_output)));
}

std::string disk_encryption_state() {
    // findmnt prints the source of the root mount without a heading.
    const auto source = probe("findmnt", {"-no", "SOURCE", "/"});
    // Only a device path becomes an argument of lsblk: anything else could read as an option.
    if (!source || !source->starts_with('/')) return std::string(kUnavailable);
    // lsblk -s lists the device and the devices beneath it, one TYPE per line. For example,
    // "crypt\npart\ndisk" reads as encrypted.
    const auto types = probe("lsblk", {"-s", "-n", "-o", "TYPE", *source});
    if (!types) return std::string(kUnavailable);
    std::string_view rest = *types;
    while (!rest.empty()) {
        // find gives npos on the last line, and min clamps it to the size. Likewise, min on the
        // prefix removal keeps it from running past the end.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        if (trimmed(rest.substr(0, end)) == "crypt") return std::string(kEncrypted);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return std::string(kNotEncrypted);
}

std::expected<std::vector<ListedEntry>, std::error_code> list_folder(
    const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return std::unexpected(std::error_code(errno, std::generic_category()));
    std::vector<ListedEntry> listing;
    int failures_in_a_row = 0;
    // readdir reports both the end and an error as null, so errno is cleared first to tell them
    // apart. The loop stops at the end, at kListingLimit entries, or after kListingFailuresInARow
    // errors in a row.
    while (failures_in_a_row < kListingFailuresInARow && listing.size() < kListingLimit) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno == 0) break;
            listing.emplace_back(std::unexpected(std::error_code(errno, std::generic_category())));
            ++failures_in_a_row;
            continue;
        }
        failures_in_a_row = 0;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") listing.emplace_back(std::string(name));
    }
    ::closedir(dir);
    return listing;
}

std::optional<std::string> secure_boot_variable(std::span<const ListedEntry> listing) {
    for (const ListedEntry& entry : listing) {
        if (!entry) continue;
        // The match is made on the decoded name, but the raw name is returned so the path built
        // from it names the real file.
        if (mirn::collab::utf8::lossy(*entry).starts_with("SecureBoot-")) return *entry;
    }
    return std::nullopt;
}

std::string secure_boot_state(const std::filesystem::path& efivars) {
    const auto listing = list_folder(efivars);
    if (!listing) return std::string(kUnavailable);
    const std::optional<std::string> name = secure_boot_variable(*listing);
    if (!name) return std::string(kSecureBootDisabled);
    const std::optional<std::filesystem::path> variable = efivars / *name;
    const std::optional<std::string> bytes = mirn::atomic_file::read_document_or_none(*variable);
    // At least five bytes are needed for one data byte after the four attribute bytes.
    if (!bytes || bytes->size() < 5) return std::string(kUnavailable);
    // The first four bytes are the variable's attributes.
    return std::string((*bytes)[4] == 1 ? kSecureBootEnabled : kSecureBootDisabled);
}

std::string firewall_state() {
    // After trimming, the output must be exactly "running"; a failed run or any other text falls
    // through to nft.
    if (probe("firewall-cmd", {"--state"}) == "running") return std::string(kFirewalld);
    const auto ruleset = probe("nft", {"list", "ruleset"});
    // Any nonempty ruleset counts as active, whatever rules it holds.
    return std::string(!ruleset || ruleset->empty() ? kFirewallInactive : kNftables);
}

SecurityState probe_security(const std::filesystem::path& efivars) {
    // Members of a braced initializer are evaluated left to right, so the probes run one after
    // another in field order.
    return SecurityState{disk_encryption_state(), secure_boot_state(efivars), firewall_state()};
}

}  // namespace settings::panes::permissions
