#pragma once

// What the Updates page shows about the image-based system: the running system's name and the
// staged image, the rollback image, the update service's journal, boot-confirmation state, the
// release notes address and the local update policy. Every reader blocks on its helper
// programs (10 s each) and never fails: an unreadable source gives a defined default, and the
// image status also says why bootc could not be asked, so that the page never passes the
// default off as an answer.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace settings::panes::updates {

inline constexpr std::string_view kFallbackPrettyName = "Mirn (Fedora bootc)";
inline constexpr std::string_view kUpdatePolicyPath = "/var/lib/mirn/update-policy";
inline constexpr std::string_view kStagedFallback = "Update staged for next boot";
inline constexpr std::string_view kRollbackFallback = "the previous image";

// Why bootc's status query gave no status.
struct StatusQueryProblem {
    enum class Kind : std::uint8_t { NotInstalled, Failed, Unreadable };
    Kind kind = Kind::Failed;
    // What went wrong, for the person: "bootc is not installed", the exit status and what bootc
    // wrote, or the runner's failure.
    std::string reason;

    bool operator==(const StatusQueryProblem&) const = default;
};

struct OsImageStatus {
    // Never empty.
    std::string pretty_name;
    // The image staged for the next start.
    std::optional<std::string> staged;
    // Set when bootc could not be asked: then `staged` is absent because nobody could tell, not
    // because nothing is staged.
    std::optional<StatusQueryProblem> status_problem;

    bool operator==(const OsImageStatus&) const = default;
};

struct UpdateDiagnostics {
    // Oldest first, as the journal prints them.
    std::vector<std::string> journal_lines;
    // An https address of at most 512 bytes.
    std::optional<std::string> release_notes_url;
    std::optional<std::string> rollback_protection;

    bool operator==(const UpdateDiagnostics&) const = default;
};

// Keys in sorted order; the last line of a repeated key wins.
using UpdatePolicy = std::map<std::string, std::string>;

// "bootc status --format json": the standard output of a run that exited 0 with one JSON
// document, or none, for readers that need no reason.
std::optional<std::string> bootc_status_output();
// The output of a run that exited 0 with one JSON document, or why there is none.
std::expected<std::string, StatusQueryProblem> query_bootc_status();
// The output as one strict JSON document; none when it is not one.
std::optional<mirn::json::Value> parse_status(std::string_view output);

std::optional<std::string> staged_update_label(std::string_view status_output);
std::optional<std::string> rollback_image_label(std::string_view status_output);
std::optional<std::string> release_notes_from_status(std::string_view status_output);
// Depth first: the documentation keys of an object in their order, then its members, then
// array elements in order.
std::optional<std::string> find_release_notes_url(const mirn::json::Value& value);

// Lines cut to 220 characters; blank lines and the journal's "no entries" marker dropped.
std::vector<std::string> journal_lines(std::string_view journal_text);

std::string rollback_protection_text(bool protected_boot,
                                     const std::optional<std::string>& rollback_label);

OsImageStatus read_os_image_status(
    const std::filesystem::path& os_release = std::filesystem::path("/etc/os-release"));
UpdateDiagnostics read_update_diagnostics(const std::optional<std::string>& rollback_label);
UpdatePolicy read_update_policy(
    const std::filesystem::path& path = std::filesystem::path(kUpdatePolicyPath));
UpdatePolicy parse_update_policy(std::string_view text);

}  // namespace settings::panes::updates
