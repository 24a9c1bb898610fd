/*
 * Lists, checks and installs firmware updates kept in the firmware section of the device document.
 * start_firmware_install confirms each requested update is still offered at the same version and
 * that its battery conditions hold. It then starts a worker thread that queues InstallEvent values
 * in a shared State, pauses between steps, and writes each finished update to the document. The
 * caller drains the queue with try_next until closed() reports the worker done and the queue
 * empty; the stream's destructor asks the worker to stop and joins it.
 */
#include "os_actions/firmware.hpp"

#include <fmt/format.h>

#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>

#include "os_actions/device_access.hpp"
#include "os_actions/network_state.hpp"

namespace os_actions::firmware {

// Shared by the stream and the worker through shared_ptr; mutex guards events and done. wake
// serves only the worker's timed pauses, which a stop request cuts short.
struct FirmwareInstallStream::State {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::deque<InstallEvent> events;
    bool done = false;
    std::jthread worker;

    // No notification is sent, because readers poll with try_next instead of waiting.
    void push(InstallEvent event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }
};

namespace {

using detail::fail;
using detail::find_by;
using detail::Json;
using detail::optional_text;

// Text shown to the user; a min_battery that is 0 or absent adds no line.
std::vector<std::string> conditions_of(const Json& update) {
    std::vector<std::string> conditions;
    if (update.value("requires_ac", false)) conditions.emplace_back("AC power must be connected");
    if (const int min = update.value("min_battery", 0); min > 0) {
        conditions.push_back(fmt::format("Battery must be at least {}%", min));
    }
    return conditions;
}

std::expected<void, Error> check_conditions(const Json& doc, const Json& update,
                                            const std::string& device) {
    const Json& battery = doc.at("battery");
    // With no battery, no condition applies.
    if (!battery.at("present").get<bool>()) return {};
    const std::string state = battery.at("state").get<std::string>();
    // Only the "discharging" state counts as missing AC, so e.g. "charging" or "pending-charge"
    // passes.
    if (update.value("requires_ac", false) && state == "discharging") {
        return fail(ErrorKind::Conflict, device + ": connect AC power before installing");
    }
    const int min = update.value("min_battery", 0);
    // E.g. a min_battery of 30 with the battery at 25% is rejected.
    if (battery.at("percentage").get<int>() < min) {
        return fail(ErrorKind::Conflict,
                    fmt::format("{}: charge the battery to at least {}% first", device, min));
    }
    return {};
}

// Writes one update into the device: new version, offer withdrawn, history entry first.
std::expected<void, Error> apply_update(const FirmwareUpdate& update) {
    return detail::change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& fw = doc.at("firmware");
        Json* device = find_by(fw.at("devices"), "id", update.device_id);
        if (device == nullptr)
            return fail(ErrorKind::NotFound,
                        update.device_name + " was removed during the installation");
        // Without a target version, the previous version is kept.
        const Json previous = device->at("version");
        (*device)["version"] = update.target_version.value_or(previous.get<std::string>());
        Json& offers = fw.at("updates");
        for (auto it = offers.begin(); it != offers.end(); ++it) {
            // Only the first offer for this device is removed.
            if (it->at("device_id") == update.device_id) {
                offers.erase(it);
                break;
            }
        }
        // History is kept newest first.
        fw.at("history").insert(fw.at("history").begin(), Json{{"device", update.device_name},
                                                               {"previous", previous},
                                                               {"installed", device->at("version")},
                                                               {"state", "success"},
                                                               {"error", nullptr}});
        return {};
    });
}

void run_install(std::stop_token stop, std::shared_ptr<FirmwareInstallStream::State> state,
                 std::vector<FirmwareUpdate> updates) {
    // The predicate is never true, so each pause lasts install_step unless a stop request ends it
    // early.
    const auto pause = [&] {
        std::unique_lock lock(state->mutex);
        state->wake.wait_for(lock, stop, install_step, [] { return false; });
    };
    state->push(InstallStarted{static_cast<std::uint32_t>(updates.size())});
    bool restart = false;
    for (std::size_t i = 0; i < updates.size(); ++i) {
        const FirmwareUpdate& update = updates[i];
        // Four steps per update, three writing and one verifying, each reporting overall progress.
        for (int step = 1; step <= 4; ++step) {
            pause();
            // Overall percent is finished steps over all steps; e.g. with 2 updates, step 3 of the
            // second gives (4+3)*100/8 = 87.
            const std::size_t overall =
                (i * 4 + static_cast<std::size_t>(step)) * 100 / (updates.size() * 4);
            state->push(InstallProgress{
                fmt::format("{} {}…", step < 4 ? "Writing" : "Verifying", update.device_name),
                static_cast<std::uint8_t>(overall)});
        }
        // An update is written only after its four steps. A failure stops the remaining updates,
        // and those already written stay installed.
        if (auto applied = apply_update(update); !applied) {
            state->push(InstallFailed{applied.error().message});
            std::lock_guard lock(state->mutex);
            // done is set after the final event is queued, so closed() cannot report true before
            // that event can be read.
            state->done = true;
            return;
        }
        // A restart is reported if any installed update needs one.
        restart = restart || update.restart_required;
    }
    state->push(InstallFinished{restart});
    std::lock_guard lock(state->mutex);
    state->done = true;
}

std::string utc_now_text() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    // UTC time as year-month-day T hour:minute:second Z; the text fits in the 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

FirmwareInstallStream::FirmwareInstallStream(std::shared_ptr<State> state)
    : state_(std::move(state)) {}
FirmwareInstallStream::FirmwareInstallStream(FirmwareInstallStream&&) noexcept = default;
FirmwareInstallStream& FirmwareInstallStream::operator=(FirmwareInstallStream&&) noexcept = default;

FirmwareInstallStream::~FirmwareInstallStream() {
    // A moved-from stream has no state and nothing to stop.
    if (!state_) return;
    // Requesting stop only shortens the pauses; the worker still writes every update it began.
    state_->worker.request_stop();
    if (state_->worker.joinable()) state_->worker.join();
}

std::optional<InstallEvent> FirmwareInstallStream::try_next() {
    std::lock_guard lock(state_->mutex);
    // None only means the queue is empty right now; closed() tells whether more events can come.
    if (state_->events.empty()) return std::nullopt;
    InstallEvent event = std::move(state_->events.front());
    state_->events.pop_front();
    return event;
}

bool FirmwareInstallStream::closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->done && state_->events.empty();
}

std::expected<void, Error> refresh_firmware_metadata() {
    return detail::change_device([](Json& doc) -> std::expected<void, Error> {
        // A refresh only records the time, and only when connectivity is full.
        if (network::detail::connectivity(doc) != network::connectivity_full) {
            return fail(
                ErrorKind::Unavailable,
                "firmware metadata could not be downloaded: the device has no internet connection");
        }
        doc.at("firmware")["metadata_refreshed"] = utc_now_text();
        return {};
    });
}

std::expected<std::vector<FirmwareUpdate>, Error> get_firmware_updates() {
    return detail::read_device(
        [](const Json& doc) -> std::expected<std::vector<FirmwareUpdate>, Error> {
            const Json& fw = doc.at("firmware");
            std::vector<FirmwareUpdate> list;
            for (const Json& u : fw.at("updates")) {
                const std::string id = u.at("device_id").get<std::string>();
                const Json* device = find_by(fw.at("devices"), "id", id);
                // Offers whose device is no longer listed are skipped.
                if (device == nullptr) continue;
                list.push_back(FirmwareUpdate{
                    id, device->at("name").get<std::string>(), conditions_of(u),
                    optional_text(*device, "version"), optional_text(u, "version"),
                    optional_text(u, "description"), u.value("restart_required", false)});
            }
            return list;
        });
}

std::expected<std::vector<FirmwareHistoryEntry>, Error> get_firmware_history() {
    return detail::read_device(
        [](const Json& doc) -> std::expected<std::vector<FirmwareHistoryEntry>, Error> {
            std::vector<FirmwareHistoryEntry> list;
            for (const Json& h : doc.at("firmware").at("history")) {
                list.push_back(FirmwareHistoryEntry{
                    h.at("device").get<std::string>(), h.at("state").get<std::string>(),
                    optional_text(h, "previous"), optional_text(h, "installed"),
                    optional_text(h, "error")});
            }
            return list;
        });
}

std::expected<FirmwareInstallStream, Error> start_firmware_install(
    const std::vector<FirmwareUpdate>& updates) {
    if (updates.empty())
        return fail(ErrorKind::Invalid, "there are no firmware updates to install");
    auto checked = detail::read_device([&](const Json& doc) -> std::expected<void, Error> {
        const Json& fw = doc.at("firmware");
        for (const FirmwareUpdate& update : updates) {
            const Json* offer = find_by(fw.at("updates"), "device_id", update.device_id);
            // A version that differs is rejected too, e.g. when the offer was replaced after the
            // list was fetched.
            if (offer == nullptr || optional_text(*offer, "version") != update.target_version) {
                return fail(ErrorKind::NotFound,
                            "the update for " + update.device_name + " is no longer offered");
            }
            if (auto ok = check_conditions(doc, *offer, update.device_name); !ok) return ok;
        }
        return {};
    });
    if (!checked) return std::unexpected(checked.error());
    auto state = std::make_shared<FirmwareInstallStream::State>();
    // The worker gets its own copy of the updates and a share of the state, so it can outlive the
    // caller's vector.
    state->worker = std::jthread(run_install, state, updates);
    return FirmwareInstallStream(std::move(state));
}

}  // namespace os_actions::firmware
