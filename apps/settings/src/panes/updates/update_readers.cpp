/*
 * Reads what the Updates page shows from bootc's JSON status, journalctl, systemctl, os-release
 * and the local policy file. query_bootc_status runs bootc once, checks that its output parses as
 * JSON and returns the raw text. The label, release-notes and diagnostics readers each parse that
 * text again and walk it with the null-tolerant `at` path lookup. Every reader turns a failed
 * helper into a default value rather than an error, and only read_os_image_status keeps the
 * reason. The policy file is parsed as key=value lines into a sorted map.
 */
#include "panes/updates/update_readers.hpp"

#include <array>

#include "atomic_file/safe_read.hpp"
#include "collab/utf8.hpp"
#include "json/json.hpp"
#include "os_release/os_release.hpp"
#include "panes/updates/update_command.hpp"
#include "ui/search/ascii_text.hpp"

namespace settings::panes::updates {
namespace {

using mirn::json::Value;

constexpr std::uint32_t kCommandSeconds = 10;
const std::array<std::string, 3> kStatusArgs = {"status", "--format", "json"};
constexpr std::size_t kMaxUrlBytes = 512;
constexpr std::size_t kJournalLineCharacters = 220;
constexpr std::string_view kNoEntries = "-- No entries --";
constexpr std::array<std::string_view, 5> kDocumentationKeys = {
    "org.opencontainers.image.documentation", "org.opencontainers.image.url",
    "org.opencontainers.image.source", "documentation", "releaseNotes"};

// The member at `path` below `root`; null when a step is missing.
const Value* at(const Value* root, std::initializer_list<std::string_view> path) {
    // A null from any step short-circuits the rest, so a missing "status" makes {"status",
    // "staged"} null rather than stepping into nothing.
    for (std::string_view step : path) {
        if (root == nullptr) return nullptr;
        root = root->find(step);
    }
    return root;
}

const std::string* string_at(const Value* root, std::initializer_list<std::string_view> path) {
    const Value* found = at(root, path);
    // Returns null when the path is missing; otherwise it returns what as_string gives for the
    // member found.
    return found == nullptr ? nullptr : found->as_string();
}

// The "status" member's `entry`, unless missing or null.
const Value* status_entry(const Value& status, std::string_view entry) {
    const Value* found = at(&status, {"status", entry});
    // A member that is present but JSON null counts as absent, so callers need only a null check.
    if (found == nullptr || found->is_null()) return nullptr;
    return found;
}

bool usable_url(const std::string& text) {
    const auto scheme_end = text.find("://");
    return scheme_end != std::string::npos && text.substr(0, scheme_end) == "https" &&
           text.size() <= kMaxUrlBytes;
}

std::string_view trim(std::string_view text) { return mirn::ui::trim_white_space(text); }

}  // namespace

std::optional<std::string> bootc_status_output() {
    auto answer = query_bootc_status();
    if (!answer) return std::nullopt;
    return std::move(*answer);
}

std::expected<std::string, StatusQueryProblem> query_bootc_status() {
    using Kind = StatusQueryProblem::Kind;
    auto ran = run_update_program("bootc", kStatusArgs, kCommandSeconds);
    if (!ran) {
        // not_found is split out so that the page can say bootc is not installed rather than quote
        // a runner failure.
        if (ran.error().kind() == mirn::bounded_command::ErrorKind::not_found) {
            return std::unexpected(
                StatusQueryProblem{Kind::NotInstalled, "bootc is not installed"});
        }
        return std::unexpected(
            StatusQueryProblem{Kind::Failed, runner_failure_text("bootc", ran.error())});
    }
    if (ran->exit_status != 0) {
        // Example: exit 1 with a non-empty error stream gives "bootc status exited with status 1:
        // <excerpt>". With a silent error stream, the reason ends after the number.
        std::string reason = "bootc status exited with status " + std::to_string(ran->exit_status);
        if (std::string excerpt = command_error_excerpt(ran->standard_error); !excerpt.empty()) {
            reason += ": " + excerpt;
        }
        return std::unexpected(StatusQueryProblem{Kind::Failed, std::move(reason)});
    }
    // The parse only validates here. The raw text is returned, and each reader parses it again.
    if (!parse_status(ran->standard_output)) {
        return std::unexpected(StatusQueryProblem{
            Kind::Unreadable, "bootc status answered with something that is not a status report"});
    }
    return std::move(ran->standard_output);
}

std::optional<Value> parse_status(std::string_view output) {
    // Invalid UTF-8 is replaced before parsing, so stray bytes do not make an otherwise valid
    // document unreadable.
    auto parsed = mirn::json::read<Value>(mirn::collab::utf8::lossy(output));
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

std::optional<std::string> staged_update_label(std::string_view status_output) {
    const auto status = parse_status(status_output);
    if (!status) return std::nullopt;
    const Value* staged = status_entry(*status, "staged");
    if (staged == nullptr) return std::nullopt;
    // The version is preferred over the image reference. An entry with neither still yields the
    // fallback text, because something is staged.
    if (const std::string* version = string_at(staged, {"version"})) return *version;
    if (const std::string* image = string_at(staged, {"image", "image", "image"})) return *image;
    return std::string(kStagedFallback);
}

std::optional<std::string> rollback_image_label(std::string_view status_output) {
    const auto status = parse_status(status_output);
    if (!status) return std::nullopt;
    const Value* rollback = status_entry(*status, "rollback");
    if (rollback == nullptr) return std::nullopt;
    // The order is reversed here: the image reference under image.image.image comes first, then
    // image.version.
    if (const std::string* image = string_at(rollback, {"image", "image", "image"})) return *image;
    if (const std::string* version = string_at(rollback, {"image", "version"})) return *version;
    return std::string(kRollbackFallback);
}

std::optional<std::string> find_release_notes_url(const Value& value) {
    if (const Value::Object* object = value.as_object()) {
        // Each object's own documentation keys are tried in kDocumentationKeys order before any
        // member is searched, so a shallow match wins over a deeper one. A key whose value is not
        // a usable https address is passed over.
        for (std::string_view key : kDocumentationKeys) {
            const std::string* text = string_at(&value, {key});
            if (text != nullptr && usable_url(*text)) return *text;
        }
        for (const auto& [name, member] : *object) {
            if (auto found = find_release_notes_url(member)) return found;
        }
        return std::nullopt;
    }
    if (const Value::Array* array = value.as_array()) {
        for (const Value& element : *array) {
            if (auto found = find_release_notes_url(element)) return found;
        }
    }
    // Strings, numbers and other scalars hold no address.
    return std::nullopt;
}

std::optional<std::string> release_notes_from_status(std::string_view status_output) {
    const auto status = parse_status(status_output);
    if (!status) return std::nullopt;
    return find_release_notes_url(*status);
}

std::vector<std::string> journal_lines(std::string_view journal_text) {
    const std::string text = mirn::collab::utf8::lossy(journal_text);
    std::vector<std::string> lines;
    std::string_view rest = text;
    // The loop splits on '\n' and also takes a last line that has no trailing newline. For
    // example, "a\r\n\nb" gives "a" and "b", and the blank middle line is dropped.
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.ends_with('\r')) line.pop_back();
        // The cut counts characters after decoding, so a multi-byte character is never split.
        line = first_characters(line, kJournalLineCharacters);
        // Lines of only white space and any line containing the journal's no-entries marker are
        // dropped, so an empty journal gives no lines.
        if (trim(line).empty() || line.find(kNoEntries) != std::string::npos) continue;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string rollback_protection_text(bool protected_boot,
                                     const std::optional<std::string>& rollback_label) {
    // There are four cases from the two inputs: both present, boot confirmation only, rollback
    // image only, or neither.
    if (protected_boot && rollback_label) {
        return "Protected \u00b7 fallback available: " + *rollback_label;
    }
    if (protected_boot) return "Boot confirmation active \u00b7 no previous image retained yet";
    if (rollback_label) {
        return "Fallback available (" + *rollback_label + "); automatic confirmation not reported";
    }
    return "Rollback protection state is not reported";
}

OsImageStatus read_os_image_status(const std::filesystem::path& os_release) {
    OsImageStatus status;
    status.pretty_name =
        os_release_pretty_name(os_release).value_or(std::string(kFallbackPrettyName));
    // A failed query leaves `staged` empty and records why, so the page can tell an unknown state
    // from nothing staged.
    auto answer = query_bootc_status();
    if (answer) {
        status.staged = staged_update_label(*answer);
    } else {
        status.status_problem = std::move(answer.error());
    }
    return status;
}

UpdateDiagnostics read_update_diagnostics(const std::optional<std::string>& rollback_label) {
    UpdateDiagnostics diagnostics;
    // bootc is queried again here, separately from read_os_image_status. Any failure just leaves
    // the release-notes address empty.
    if (auto output = bootc_status_output()) {
        diagnostics.release_notes_url = release_notes_from_status(*output);
    }
    const std::array<std::string, 6> journal_args = {
        "-u", "bootc-fetch-apply-updates.service", "-n", "6", "--output=short-iso", "--no-pager"};
    if (auto journal = run_update_command("journalctl", journal_args, kCommandSeconds);
        journal && journal->exit_status == 0) {
        diagnostics.journal_lines = journal_lines(journal->standard_output);
    }
    const std::array<std::string, 2> timer_args = {"is-enabled", "mirn-rollback-confirm.timer"};
    bool protected_boot = false;
    // Boot protection counts as on only when the confirmation timer reports enabled. A runner
    // failure or any other answer leaves it off, and the exit status is not consulted.
    if (auto timer = run_update_command("systemctl", timer_args, kCommandSeconds)) {
        const std::string state = trimmed_text(timer->standard_output);
        protected_boot = state == "enabled" || state == "enabled-runtime";
    }
    diagnostics.rollback_protection = rollback_protection_text(protected_boot, rollback_label);
    return diagnostics;
}

UpdatePolicy parse_update_policy(std::string_view text) {
    UpdatePolicy policy;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The split is at the first '=', so "a = b=c" stores key "a" with value "b=c". Lines
        // without '=' are skipped, and a repeated key keeps its last value.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        policy[std::string(trim(line.substr(0, equals)))] =
            std::string(trim(line.substr(equals + 1)));
    }
    return policy;
}

UpdatePolicy read_update_policy(const std::filesystem::path& path) {
    // When the read gives no document, the policy is empty, and the readers then report the system
    // schedule and metered updates as not allowed.
    const auto text = mirn::atomic_file::read_document_or_none(path);
    if (!text) return {};
    return parse_update_policy(mirn::collab::utf8::lossy(*text));
}

}  // namespace settings::panes::updates
