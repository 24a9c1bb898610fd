/*
 * Implements the update and restart services of the simulated device by reading and editing one
 * JSON section of its state. read_section copies the section out for queries and falls back to
 * built-in seed values when it is absent. change_section runs an edit inside the device's update
 * call and reports the edit's result. Changes that the real services would make, such as staging,
 * rollback and restart, become label swaps, journal lines and a counter. simulated_update_services
 * bundles all of it for BackendChoice.
 */
#include "panes/updates/simulated_update_backend.hpp"

#include <ctime>
#include <nlohmann/json.hpp>

#include "sim_device/device_state.hpp"

namespace settings::panes::updates {
namespace {

using mirn::sim_device::Json;

// Only the newest 6 journal entries reach the diagnostics, while up to 50 are kept in the section.
constexpr std::size_t kJournalQuery = 6;
constexpr std::size_t kJournalKept = 50;

// Used both when reading and when changing a device that lacks the section or holds null there. A
// reader gets this copy without it being written back; it is stored only by a change.
Json seeded_section() {
    return Json{
        {"booted", "Mirn 42.20261201.0"},
        {"staged", nullptr},
        {"rollback", "Mirn 42.20261115.0"},
        {"available", "Mirn 42.20261212.0"},
        {"automatic_timer", "enabled"},
        {"rollback_confirm_timer", "enabled"},
        {"policy", Json::object()},
        {"journal", Json::array({"2026-12-01T04:00:03+0000 mirn bootc[812]: Fetching "
                                 "quay.io/mirn/os:42",
                                 "2026-12-01T04:02:41+0000 mirn bootc[812]: Queued for next boot: "
                                 "Mirn 42.20261201.0"})},
        {"release_notes", "https://mirn.example/releases/42"},
        {"restart_requests", 0}};
}

// The section as the device holds it, seeded when absent.
std::expected<Json, std::string> read_section() {
    std::optional<Json> section;
    std::string refused;
    // The lambda only records what it found; the error for a non-object section is returned after
    // the read, once `section` is known to be empty.
    auto done = mirn::sim_device::read([&](const Json& doc) {
        const auto found = doc.find(kSimulatedSection);
        if (found == doc.end() || found->is_null()) {
            section = seeded_section();
        } else if (found->is_object()) {
            section = *found;
        } else {
            refused = "device state member updates is not an object";
        }
    });
    // A failed device read takes precedence over the section's own checks.
    if (!done) return std::unexpected(done.error().message);
    if (!section) return std::unexpected(refused);
    return std::move(*section);
}

// Runs `change` on the section (seeded when absent) and saves the device when it succeeds.
Done change_section(const std::function<Done(Json&)>& change) {
    std::optional<Done> outcome;
    auto done = mirn::sim_device::update([&](Json& doc) {
        // operator[] creates a missing member as null, which the next line then seeds.
        Json& section = doc[std::string(kSimulatedSection)];
        if (section.is_null()) section = seeded_section();
        if (!section.is_object()) {
            outcome = std::unexpected(std::string("device state member updates is not an object"));
            // Returning false tells the device update not to keep the document when the section is
            // unusable or `change` fails.
            return false;
        }
        outcome = change(section);
        return outcome->has_value();
    });
    if (!done) return std::unexpected(done.error().message);
    return *outcome;
}

// A missing member and a member that is not a string both give none.
std::optional<std::string> text_of(const Json& section, std::string_view key) {
    const auto found = section.find(key);
    if (found == section.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[40];
    // The format always takes 24 characters for a four-digit year, well within the 40-character
    // buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+0000", &parts);
    return text;
}

// A journal that is not an array is replaced by an empty one. Appending to 50 entries makes 51, so
// the oldest is erased to keep 50.
void log_line(Json& section, const std::string& message) {
    Json& journal = section["journal"];
    if (!journal.is_array()) journal = Json::array();
    journal.push_back(utc_now() + " mirn bootc: " + message);
    while (journal.size() > kJournalKept) journal.erase(journal.begin());
}

// "enabled-runtime" also counts as on; any other text, or a missing key, gives Unknown rather than
// Off.
SwitchState timer_state(const Json& section, std::string_view key) {
    const auto state = text_of(section, key);
    if (state == "enabled" || state == "enabled-runtime") return SwitchState::On;
    if (state == "disabled") return SwitchState::Off;
    return SwitchState::Unknown;
}

UpdatePolicy policy_of(const Json& section) {
    UpdatePolicy policy;
    const auto found = section.find("policy");
    if (found == section.end() || !found->is_object()) return policy;
    // Only string values are kept, so a number stored under a policy key is skipped as if absent.
    for (const auto& [key, value] : found->items()) {
        if (value.is_string()) policy[key] = value.get<std::string>();
    }
    return policy;
}

Done set_policy(std::string_view key, std::string value) {
    return change_section([&](Json& section) -> Done {
        Json& policy = section["policy"];
        // A policy member that is not an object is replaced, which drops whatever it held.
        if (!policy.is_object()) policy = Json::object();
        policy[std::string(key)] = std::move(value);
        return {};
    });
}

}  // namespace

SwitchState SimulatedUpdateBackend::automatic_updates_state() const {
    auto section = read_section();
    // A failed read shows Unknown instead of passing on an error.
    return section ? timer_state(*section, "automatic_timer") : SwitchState::Unknown;
}

Done SimulatedUpdateBackend::set_automatic_updates(bool enabled) const {
    return change_section([&](Json& section) -> Done {
        section["automatic_timer"] = enabled ? "enabled" : "disabled";
        return {};
    });
}

std::optional<std::string> SimulatedUpdateBackend::rollback_target() const {
    auto section = read_section();
    if (!section) return std::nullopt;
    return text_of(*section, "rollback");
}

Done SimulatedUpdateBackend::roll_back() const {
    // Swaps the images: booted A with rollback B becomes booted B with rollback A. Without a
    // booted label, the rollback becomes null, so a second roll_back fails.
    return change_section([](Json& section) -> Done {
        const auto rollback = text_of(section, "rollback");
        if (!rollback)
            return std::unexpected(std::string("there is no previous image to roll back to"));
        const auto booted = text_of(section, "booted");
        section["rollback"] = booted ? Json(*booted) : Json(nullptr);
        section["booted"] = *rollback;
        section["staged"] = nullptr;
        log_line(section, "Rollback queued for next boot: " + *rollback);
        return {};
    });
}

std::optional<std::string> SimulatedUpdateBackend::update_schedule() const {
    auto section = read_section();
    if (!section) return std::nullopt;
    return schedule_label_of(policy_of(*section));
}

Done SimulatedUpdateBackend::set_update_schedule(std::string_view label) const {
    // An unknown label is refused before the device is touched.
    const auto action = schedule_policy_action(label);
    if (!action) return std::unexpected(std::string("unknown update schedule"));
    // "schedule-daily" keeps "daily", as the policy unit writes it.
    return set_policy("schedule", action->substr(std::string_view("schedule-").size()));
}

SwitchState SimulatedUpdateBackend::metered_updates_allowed() const {
    auto section = read_section();
    if (!section) return SwitchState::Unknown;
    const UpdatePolicy policy = policy_of(*section);
    const auto found = policy.find("metered");
    // Only the exact value "allow" counts as allowed; a missing key or any other text gives the
    // off state.
    return switch_state(found != policy.end() && found->second == "allow");
}

Done SimulatedUpdateBackend::set_metered_updates(bool allowed) const {
    return set_policy("metered", allowed ? "allow" : "avoid");
}

Done SimulatedUpdateBackend::stage_update() const {
    return change_section([](Json& section) -> Done {
        const auto available = text_of(section, "available");
        // A missing available image, or one equal to the booted image, only adds a journal line
        // and still succeeds, with nothing staged.
        if (!available || available == text_of(section, "booted")) {
            log_line(section, "No update available");
            return {};
        }
        section["staged"] = *available;
        log_line(section, "Queued for next boot: " + *available);
        return {};
    });
}

std::expected<FirmwareLists, std::string> SimulatedUpdateBackend::refresh_firmware() const {
    return refresh_firmware_lists();
}

Done SimulatedRestartService::restart_system() const {
    return change_section([](Json& section) -> Done {
        const auto count = section.find("restart_requests");
        // A missing count, or one that is not an unsigned number such as -3 or "x", counts as 0,
        // so the stored value becomes 1.
        const std::uint64_t before =
            count != section.end() && count->is_number_unsigned() ? count->get<std::uint64_t>() : 0;
        section["restart_requests"] = before + 1;
        return {};
    });
}

OsImageStatus simulated_os_image() {
    // The fallback name stays when the read fails or the booted label is empty. The staged image
    // is none when its member is missing, null or not a string.
    OsImageStatus status{std::string(kFallbackPrettyName), std::nullopt, std::nullopt};
    auto section = read_section();
    if (!section) return status;
    if (auto booted = text_of(*section, "booted"); booted && !booted->empty()) {
        status.pretty_name = *booted;
    }
    status.staged = text_of(*section, "staged");
    return status;
}

UpdateDiagnostics simulated_diagnostics(const std::optional<std::string>& rollback_label) {
    UpdateDiagnostics diagnostics;
    bool protected_boot = false;
    if (auto section = read_section()) {
        std::string journal;
        if (const auto lines = section->find("journal");
            lines != section->end() && lines->is_array()) {
            // With 10 entries, indices 4 to 9 are read; entries that are not strings are skipped,
            // so fewer than 6 lines may result.
            const std::size_t first =
                lines->size() > kJournalQuery ? lines->size() - kJournalQuery : 0;
            for (std::size_t i = first; i < lines->size(); ++i) {
                if ((*lines)[i].is_string()) journal += (*lines)[i].get<std::string>() + "\n";
            }
        }
        diagnostics.journal_lines = journal_lines(journal);
        if (auto notes = text_of(*section, "release_notes")) {
            // The stored text is wrapped as a "releaseNotes" member so the same lookup applies to
            // it.
            diagnostics.release_notes_url = find_release_notes_url(
                mirn::json::Value(mirn::json::Value::Object{{"releaseNotes", *notes}}));
        }
        protected_boot = timer_state(*section, "rollback_confirm_timer") == SwitchState::On;
    }
    // A failed read leaves the journal and release notes empty and reports protection as off.
    diagnostics.rollback_protection = rollback_protection_text(protected_boot, rollback_label);
    return diagnostics;
}

UpdateServices simulated_update_services() {
    // Each call makes new backend and restart objects; both keep their data in the device state
    // rather than in members.
    return UpdateServices{std::make_shared<SimulatedUpdateBackend>(),
                          std::make_shared<SimulatedRestartService>(), simulated_os_image,
                          simulated_diagnostics};
}

}  // namespace settings::panes::updates
