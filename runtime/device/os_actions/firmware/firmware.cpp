/*
 * Simulates firmware updates on the stored device document. Listing offers and history reads the
 * "firmware" section, and refreshing metadata stamps it only when the stored network state shows
 * full connectivity. start_firmware_install checks every requested update against the stored
 * offers and the "battery" section before a worker thread starts. run_install then reports
 * progress through the shared stream state and writes each finished update back with apply_update,
 * one at a time. fill puts the four operations into the firmware backend table.
 */
#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <stop_token>
#include <thread>

#include "os_actions/device_access.hpp"
#include "os_actions/firmware/firmware_record.hpp"
#include "os_actions/firmware/firmware_simulated.hpp"
#include "os_actions/firmware/firmware_stream.hpp"
#include "os_actions/network/network_state.hpp"
#include "os_actions/power/battery_record.hpp"

// Firmware on the simulated device: its "firmware" section, and an installation that writes
// the new versions into it step by step.
namespace mirn::os_actions::firmware::simulated {

namespace {

using detail::fail;
using detail::Json;
using stored::Firmware;

constexpr std::string_view kSection = "firmware";

// Turns an offer's stored requirements into the texts a person reads; a min_battery of 0 adds no
// condition.
std::vector<std::string> conditions_of(const stored::Update& update) {
    std::vector<std::string> conditions;
    if (update.requires_ac) conditions.emplace_back("AC power must be connected");
    if (update.min_battery > 0) {
        conditions.push_back(fmt::format("Battery must be at least {}%", update.min_battery));
    }
    return conditions;
}

std::expected<void, Error> check_conditions(const battery::stored::Battery& battery,
                                            const stored::Update& update,
                                            const std::string& device) {
    // A device without a battery passes every condition, the AC requirement included.
    if (!battery.present) return {};
    if (update.requires_ac && battery.state == "discharging") {
        return fail(ErrorKind::Conflict, device + ": connect AC power before installing");
    }
    // A missing percentage counts as 0, so any nonzero minimum then refuses. With min_battery 30,
    // a battery at 25 or of unknown charge gives Conflict.
    if (battery.percentage.value_or(0) < update.min_battery) {
        return fail(ErrorKind::Conflict, fmt::format("{}: charge the battery to at least {}% first",
                                                     device, update.min_battery));
    }
    return {};
}

// Writes one update into the device: new version, offer withdrawn, history entry first.
std::expected<void, Error> apply_update(const FirmwareUpdate& update) {
    return detail::change_record<Firmware>(
        kSection, [&](Firmware& fw) -> std::expected<void, Error> {
            const auto device =
                std::ranges::find(fw.devices, update.device_id, &stored::Device::id);
            if (device == fw.devices.end()) {
                return fail(ErrorKind::NotFound,
                            update.device_name + " was removed during the installation");
            }
            const std::optional<std::string> previous = device->version;
            // An offer without a target version leaves the device's version as it was, and the
            // history entry then shows the same version before and after.
            if (update.target_version) device->version = update.target_version;
            const auto offer =
                std::ranges::find(fw.updates, update.device_id, &stored::Update::device_id);
            if (offer != fw.updates.end()) fw.updates.erase(offer);
            // Inserted at the front so that get_firmware_history returns entries newest first.
            fw.history.insert(fw.history.begin(),
                              stored::HistoryEntry{update.device_name, previous, device->version,
                                                   "success", std::nullopt});
            return {};
        });
}

void run_install(std::stop_token stop, std::shared_ptr<FirmwareInstallStream::State> state,
                 std::vector<FirmwareUpdate> updates) {
    const auto pause = [&] {
        std::unique_lock lock(state->mutex);
        // The predicate never holds, so each pause lasts kInstallStep unless stop is requested on
        // the thread's token. In that case the pause returns at once and the remaining steps run
        // without waiting.
        state->wake.wait_for(lock, stop, kInstallStep, [] { return false; });
    };
    state->push(InstallStarted{static_cast<std::uint32_t>(updates.size())});
    bool restart = false;
    for (std::size_t i = 0; i < updates.size(); ++i) {
        const FirmwareUpdate& update = updates[i];
        for (int step = 1; step <= 4; ++step) {
            pause();
            // An integer percent over all updates at four steps each. With two updates, the first
            // step gives 1*100/8 = 12 and the last gives 8*100/8 = 100.
            const std::size_t overall =
                (i * 4 + static_cast<std::size_t>(step)) * 100 / (updates.size() * 4);
            state->push(InstallProgress{
                fmt::format("{} {}…", step < 4 ? "Writing" : "Verifying", update.device_name),
                static_cast<std::uint8_t>(overall)});
        }
        // A failed write ends the installation with InstallFailed. Updates applied before it stay
        // applied, and later ones are not attempted.
        if (auto applied = apply_update(update); !applied) {
            state->push(InstallFailed{applied.error().message});
            state->finish();
            return;
        }
        // A restart is reported at the end if any applied update needs one.
        restart = restart || update.restart_required;
    }
    state->push(InstallFinished{restart});
    state->finish();
}

std::string utc_now_text() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // Formats the current time in UTC as date, T, time and a trailing Z; the 32-byte buffer holds
    // those 20 characters and the terminator.
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::expected<void, Error> refresh_firmware_metadata() {
    return detail::change_device([](Json& doc) -> std::expected<void, Error> {
        auto online = network::detail::connectivity(doc);
        if (!online) return std::unexpected(std::move(online.error()));
        // Only full connectivity counts; any other stored state refuses with Unavailable before
        // write_record is reached.
        if (*online != network::kConnectivityFull) {
            return fail(
                ErrorKind::Unavailable,
                "firmware metadata could not be downloaded: the device has no internet connection");
        }
        auto fw = detail::read_record<Firmware>(doc, kSection);
        if (!fw) return std::unexpected(std::move(fw.error()));
        fw->metadata_refreshed = utc_now_text();
        detail::write_record(doc, kSection, *fw);
        return {};
    });
}

std::expected<std::vector<FirmwareUpdate>, Error> get_firmware_updates() {
    return detail::read_section<Firmware>(
        kSection, [](const Firmware& fw) -> std::expected<std::vector<FirmwareUpdate>, Error> {
            std::vector<FirmwareUpdate> list;
            for (const stored::Update& u : fw.updates) {
                const auto device = std::ranges::find(fw.devices, u.device_id, &stored::Device::id);
                // An offer for a device that is no longer listed is skipped rather than failing
                // the whole list.
                if (device == fw.devices.end()) continue;
                list.push_back(FirmwareUpdate{u.device_id, device->name, conditions_of(u),
                                              device->version, u.version, u.description,
                                              u.restart_required});
            }
            return list;
        });
}

std::expected<std::vector<FirmwareHistoryEntry>, Error> get_firmware_history() {
    return detail::read_section<Firmware>(
        kSection,
        [](const Firmware& fw) -> std::expected<std::vector<FirmwareHistoryEntry>, Error> {
            std::vector<FirmwareHistoryEntry> list;
            for (const stored::HistoryEntry& h : fw.history) {
                list.push_back(
                    FirmwareHistoryEntry{h.device, h.state, h.previous, h.installed, h.error});
            }
            return list;
        });
}

std::expected<FirmwareInstallStream, Error> start_firmware_install(
    const std::vector<FirmwareUpdate>& updates) {
    auto checked = detail::read_device([&](const Json& doc) -> std::expected<void, Error> {
        auto fw = detail::read_record<Firmware>(doc, kSection);
        if (!fw) return std::unexpected(std::move(fw.error()));
        auto battery = detail::read_record<battery::stored::Battery>(doc, "battery");
        if (!battery) return std::unexpected(std::move(battery.error()));
        for (const FirmwareUpdate& update : updates) {
            const auto offer =
                std::ranges::find(fw->updates, update.device_id, &stored::Update::device_id);
            // The offer must still exist and carry the same target version the caller saw; a
            // changed version is treated as no longer offered.
            if (offer == fw->updates.end() || offer->version != update.target_version) {
                return fail(ErrorKind::NotFound,
                            "the update for " + update.device_name + " is no longer offered");
            }
            // Conditions are checked against the stored offer, not against the caller's copy.
            if (auto ok = check_conditions(*battery, *offer, update.device_name); !ok) return ok;
        }
        return {};
    });
    if (!checked) return std::unexpected(checked.error());
    auto state = std::make_shared<FirmwareInstallStream::State>();
    // The worker gets its own copy of the updates and a share of the state, so both outlive this
    // call; the returned stream holds the other share.
    state->worker = std::jthread(run_install, state, updates);
    return FirmwareInstallStream(std::move(state));
}

}  // namespace

void fill(Backend& slots) {
    slots.refresh_firmware_metadata = refresh_firmware_metadata;
    slots.get_firmware_updates = get_firmware_updates;
    slots.get_firmware_history = get_firmware_history;
    slots.start_firmware_install = start_firmware_install;
}

}  // namespace mirn::os_actions::firmware::simulated
