/*
 * Simulates the display backend on the simulated device's state document. The current layout is
 * stored under display.config, and one change record is stored under display.transaction with its
 * id, phase, deadline, previous layout and requested layout. A request writes the new layout at
 * once along with a waiting record, and Keep or Revert settles it. An expired wait is turned back
 * by the restore_expired check in snapshot, config and transaction, inside each request and
 * decision, and by the restore timer that each accepted request arms.
 */
#include "settings_store/hardware/sim_display_backend.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "settings_store/hardware/sim_display_records.hpp"
#include "sim_device/device_state.hpp"
#include "sim_device/state_path.hpp"

namespace mirn::settings_store::hardware {
namespace {

using sim_records::Json;
namespace phase = transaction_phase;

constexpr std::string_view kNotWaiting = "the display change is no longer waiting to be kept";
constexpr std::string_view kNoDisplays = "this device has no displays";

std::optional<DisplayTransaction> record_of(const Json* record) {
    if (record == nullptr || !record->is_object()) return std::nullopt;
    DisplayTransaction transaction;
    // A missing id reads as 0, so the next request numbers its record 1.
    transaction.id = sim_records::u64_member(*record, "id").value_or(0);
    const auto stored_phase = sim_records::u64_member(*record, "phase");
    transaction.phase = stored_phase && *stored_phase <= UINT8_MAX
                            ? static_cast<std::uint8_t>(*stored_phase)
                            : phase::kRejected + 1;
    transaction.message = sim_records::text_member(*record, "message");
    transaction.deadline_ms = sim_records::u64_member(*record, "deadline_ms");
    return transaction;
}

// A waiting record without a deadline never expires, and one whose deadline equals now has
// expired.
bool expired(const std::optional<DisplayTransaction>& record, std::uint64_t now) {
    return record && record->phase == phase::kAwaitingKeep && record->deadline_ms &&
           *record->deadline_ms <= now;
}

// Restores an expired waiting record in `doc`; whether anything changed.
bool resolve_expired(Json& doc, std::uint64_t now) {
    if (!expired(record_of(sim_records::display_member(doc, "transaction")), now)) return false;
    Json& display = doc["display"];
    Json& record = display["transaction"];
    // The record's previous layout goes back, or an empty object when it has none; the requested
    // layout stays in the record.
    display["config"] = record.contains("previous") ? record["previous"] : Json::object();
    record["phase"] = phase::kReverted;
    return true;
}

std::vector<OutputCapabilities> connected_capabilities(const Json& doc) {
    std::vector<OutputCapabilities> capabilities;
    for (auto& output : sim_records::outputs(doc).value_or(std::vector<OutputDescriptor>{})) {
        if (!output.connected) continue;
        // An output without a display name is described by its connector.
        std::string model = output.display_name.empty() ? output.connector : output.display_name;
        capabilities.push_back({output.connector, std::move(model), output.modes,
                                output.profile_ids, output.hdr_available, output.vrr_available});
    }
    return capabilities;
}

}  // namespace

SimDisplayBackend::SimDisplayBackend()
    : timer_(std::make_unique<RestoreTimer>([this] { on_deadline(); })) {}

SimDisplayBackend::~SimDisplayBackend() = default;

void SimDisplayBackend::restore_expired() const {
    // A read comes first, and the update runs only when a wait is due, so ordinary reads do not
    // write the state. resolve_expired checks again inside the update, since the record may have
    // changed between the two.
    bool due = false;
    (void)mirn::sim_device::read([&](const Json& doc) {
        due = expired(record_of(sim_records::display_member(doc, "transaction")), unix_ms());
    });
    if (!due) return;
    (void)mirn::sim_device::update([](Json& doc) { return resolve_expired(doc, unix_ms()); });
}

void SimDisplayBackend::on_deadline() const {
    restore_expired();
    // A later request may have moved the deadline meanwhile.
    const auto waiting = transaction();
    if (waiting && waiting->phase == phase::kAwaitingKeep && waiting->deadline_ms &&
        *waiting->deadline_ms > unix_ms()) {
        timer_->arm(*waiting->deadline_ms);
    }
}

DisplayHardwareSnapshot SimDisplayBackend::snapshot() const {
    restore_expired();
    DisplayHardwareSnapshot snapshot;
    const auto read = mirn::sim_device::read(
        [&](const Json& doc) { snapshot.outputs = sim_records::outputs(doc); });
    // A failed read reports no outputs at all rather than whatever the callback may have set.
    if (!read) snapshot.outputs.reset();
    return snapshot;
}

DisplayConfig SimDisplayBackend::config() const {
    restore_expired();
    DisplayConfig config;
    const auto read = mirn::sim_device::read([&](const Json& doc) {
        config = sim_records::config(sim_records::display_member(doc, "config"));
    });
    if (!read) config.outputs.clear();
    return config;
}

std::optional<DisplayTransaction> SimDisplayBackend::transaction() const {
    restore_expired();
    std::optional<DisplayTransaction> transaction;
    (void)mirn::sim_device::read([&](const Json& doc) {
        transaction = record_of(sim_records::display_member(doc, "transaction"));
    });
    return transaction;
}

std::expected<void, std::string> SimDisplayBackend::request_transaction(
    const DisplayConfig& config) const {
    std::expected<void, std::string> outcome;
    std::optional<std::uint64_t> armed;
    const auto written = mirn::sim_device::update([&](Json& doc) {
        const std::uint64_t now = unix_ms();
        // Expired waits are settled first within the same update, so the previous layout below is
        // taken from the layout already put back.
        const bool restored = resolve_expired(doc, now);
        if (!doc.contains("display") || !doc["display"].is_object()) {
            outcome = std::unexpected(std::string(kNoDisplays));
            // The callback answers whether it changed the document; here only the expiry may have.
            return restored;
        }
        const auto capabilities = connected_capabilities(doc);
        Json& display = doc["display"];
        const Json* current = sim_records::display_member(doc, "transaction");
        const auto waiting = record_of(current);
        const bool awaiting = waiting && waiting->phase == phase::kAwaitingKeep;
        // Asking again for the layout already waiting changes nothing: the id, deadline and timer
        // stay, so a repeated request does not extend the wait.
        if (awaiting && current->contains("requested") &&
            sim_records::config(&(*current)["requested"]) == config) {
            return restored;  // already applied and waiting for Keep
        }

        // Ids count up from the last record, rejected or not; for example, a record with id 4 is
        // followed by 5.
        Json record = {{"id", (waiting ? waiting->id : 0) + 1}};
        // A compositor_rejects text rejects the next request once with that message and is then
        // removed, so the request after it is judged normally.
        if (auto rejects = sim_records::text_member(display, "compositor_rejects")) {
            display.erase("compositor_rejects");
            record["phase"] = phase::kRejected;
            record["message"] = *rejects;
        } else if (auto valid = config.validate_for(capabilities); !valid) {
            record["phase"] = phase::kRejected;
            record["message"] = valid.error().text();
        } else {
            // Going back always returns to the layout from before the first unkept change.
            Json previous = awaiting && current->contains("previous")
                                ? (*current)["previous"]
                                : (display.contains("config") ? display["config"] : Json::object());
            // The state may set its own wait; for example, now 1,000,000 with a timeout of 15,000
            // gives a deadline of 1,015,000.
            const std::uint64_t timeout = sim_records::u64_member(display, "confirm_timeout_ms")
                                              .value_or(kDefaultConfirmTimeoutMs);
            record["phase"] = phase::kAwaitingKeep;
            record["deadline_ms"] = now + timeout;
            record["previous"] = std::move(previous);
            record["requested"] = sim_records::config_json(config);
            display["config"] = sim_records::config_json(config);
            armed = now + timeout;
        }
        display["transaction"] = std::move(record);
        return true;
    });
    if (!written) return std::unexpected(written.error().message);
    // The timer is armed only after the update is written, and only for a waiting change;
    // rejections leave it as it was.
    if (armed) timer_->arm(*armed);
    return outcome;
}

std::expected<void, std::string> SimDisplayBackend::decide(std::uint64_t id,
                                                           std::uint8_t decided) const {
    std::expected<void, std::string> outcome;
    const auto written = mirn::sim_device::update([&](Json& doc) {
        const bool restored = resolve_expired(doc, unix_ms());
        const auto waiting = record_of(sim_records::display_member(doc, "transaction"));
        // Only the current waiting record with the same id can be decided. A stale id, or a record
        // already kept, reverted or just expired, gets kNotWaiting.
        if (!waiting || waiting->id != id || waiting->phase != phase::kAwaitingKeep) {
            outcome = std::unexpected(std::string(kNotWaiting));
            return restored;
        }
        Json& display = doc["display"];
        Json& record = display["transaction"];
        record["phase"] = decided;
        // Keep leaves the new layout in place; only Revert writes the previous layout back.
        if (decided == phase::kReverted) {
            display["config"] = record.contains("previous") ? record["previous"] : Json::object();
        }
        return true;
    });
    if (!written) return std::unexpected(written.error().message);
    return outcome;
}

std::expected<void, std::string> SimDisplayBackend::confirm_transaction(std::uint64_t id) const {
    return decide(id, phase::kKept);
}

std::expected<void, std::string> SimDisplayBackend::revert_transaction(std::uint64_t id) const {
    return decide(id, phase::kReverted);
}

std::optional<std::filesystem::path> SimDisplayBackend::snapshot_path() const {
    return mirn::sim_device::state_path();
}

}  // namespace mirn::settings_store::hardware
