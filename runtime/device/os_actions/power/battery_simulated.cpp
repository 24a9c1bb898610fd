/*
 * Serves every battery operation from the simulated device document. The battery section becomes
 * BatteryInfo and ChargeCapability, the power_devices section the device list, and the battery's
 * history array the charge samples. Setting a cap edits the battery section through change_record
 * and then reads the capability back, so the answer is what the document holds afterwards. fill
 * puts these functions into the backend table.
 */
#include "os_actions/power/battery_simulated.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "os_actions/device_access.hpp"
#include "os_actions/power/battery_record.hpp"

// The battery on the simulated device document.
namespace mirn::os_actions::battery::simulated {
namespace {

using detail::fail;
using stored::Battery;

// One key shared by read_battery, charge_capability, set_charge_limit_checked and charge_history,
// so all of them see the same record.
constexpr std::string_view kBatterySection = "battery";

// Any text not listed, including the empty one a missing state gives, maps to Unknown, which
// summary shows as "State unknown".
ChargeState stored_state(const std::string& text) {
    if (text == "charging") return ChargeState::Charging;
    if (text == "discharging") return ChargeState::Discharging;
    if (text == "empty") return ChargeState::Empty;
    if (text == "fully-charged") return ChargeState::FullyCharged;
    if (text == "pending-charge") return ChargeState::PendingCharge;
    return ChargeState::Unknown;
}

// An unknown kind text gives none, and stored_capability then answers no cap control rather than
// picking a kind.
std::optional<ChargeControlKind> stored_kind(const std::string& text) {
    if (text == "discrete_conservation") return ChargeControlKind::DiscreteConservation;
    if (text == "paired_thresholds") return ChargeControlKind::PairedThresholds;
    if (text == "kernel_start_stop") return ChargeControlKind::KernelStartStop;
    if (text == "kernel_stop_only") return ChargeControlKind::KernelStopOnly;
    return std::nullopt;
}

// No cap control when the battery is absent, has no charge_control or names an unknown kind.
// supported and current pass through as stored: kind "kernel_stop_only" with [80, 100] and current
// 80 gives a KernelStopOnly cap held at 80.
std::expected<ChargeCapability, Error> stored_capability(const Battery& battery) {
    const auto& control = battery.charge_control;
    const auto kind = control ? stored_kind(control->kind) : std::nullopt;
    if (!battery.present || !kind) {
        return std::unexpected(no_charge_cap_control());
    }
    return ChargeCapability{control->supported, control->current, *kind};
}

// A sample with a whole time and a finite charge from 0 to 100; anything else is skipped.
std::optional<ChargeSample> stored_sample(const detail::Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto time = entry.find("time");
    auto percent = entry.find("percent");
    if (time == entry.end() || !time->is_number_integer() || percent == entry.end() ||
        !percent->is_number()) {
        return std::nullopt;
    }
    const double value = percent->get<double>();
    // Written as a negated range so any value failing either bound is dropped: 100.5 and -1 are
    // skipped, 0 and 100 are kept.
    if (!(value >= 0.0 && value <= 100.0)) return std::nullopt;
    return ChargeSample{time->get<std::int64_t>(), value};
}

std::expected<BatteryInfo, Error> read_battery() {
    return detail::read_section<Battery>(
        kBatterySection, [](const Battery& b) -> std::expected<BatteryInfo, Error> {
            BatteryInfo battery;
            battery.present = b.present;
            // An absent battery returns at once with every other member at its default, whatever
            // else the section holds.
            if (!battery.present) return battery;
            battery.percentage = b.percentage.value_or(0);
            battery.state = stored_state(b.state.value_or(""));
            battery.cycle_count = b.cycle_count;
            battery.energy_full_wh = b.energy_full_wh;
            battery.energy_full_design_wh = b.energy_full_design_wh;
            battery.energy_wh = b.energy_wh;
            battery.energy_rate_w = b.energy_rate_w;
            // Only a cap below 100 becomes charge_limit; with 100 summary times charging to full.
            if (auto cap = stored_capability(b); cap && cap->current < 100)
                battery.charge_limit = cap->current;
            battery.vendor = b.vendor.value_or("");
            battery.model = b.model.value_or("");
            battery.technology = b.technology.value_or("");
            return battery;
        });
}

std::expected<std::vector<PowerDevice>, Error> power_devices() {
    return detail::read_section<std::vector<stored::PowerDevice>>(
        "power_devices",
        [](const std::vector<stored::PowerDevice>& devices)
            -> std::expected<std::vector<PowerDevice>, Error> {
            std::vector<PowerDevice> list;
            for (const stored::PowerDevice& d : devices) {
                // is_ups is true only for the exact kind text "ups".
                list.push_back(
                    PowerDevice{d.name, d.model, d.kind, d.kind == "ups", d.percentage, d.state});
            }
            return list;
        });
}

std::expected<ChargeCapability, Error> charge_capability() {
    // The same conversion read_battery uses for charge_limit, so both agree on whether a cap
    // exists.
    return detail::read_section<Battery>(kBatterySection, stored_capability);
}

std::expected<ChargeCapability, Error> set_charge_limit_checked(std::uint32_t percent) {
    auto written = detail::change_record<Battery>(
        kBatterySection, [&](Battery& battery) -> std::expected<void, Error> {
            // The check runs on the battery record change_record passes in, so the supported list
            // tested is the one about to be changed.
            auto cap = stored_capability(battery);
            if (!cap) return std::unexpected(cap.error());
            const auto& supported = cap->supported_percentages;
            // Only a listed percentage is accepted: with [80, 100], asking for 90 fails with
            // Invalid.
            if (std::find(supported.begin(), supported.end(), percent) == supported.end()) {
                return fail(ErrorKind::Invalid,
                            fmt::format("the hardware does not support a {}% charge cap", percent));
            }
            // charge_control is present here, since stored_capability fails without it.
            battery.charge_control->current = percent;
            // Above the new cap the charger stops and the battery waits.
            if (battery.percentage.value_or(0) >= percent && battery.state == "charging") {
                battery.state = "pending-charge";
            }
            return {};
        });
    if (!written) return std::unexpected(written.error());
    // Reads the document again rather than trusting the edit, so the caller gets what was stored.
    auto readback = charge_capability();
    if (!readback) return readback;
    if (readback->current != percent) {
        return fail(ErrorKind::Failed,
                    fmt::format("the hardware kept a {}% charge cap instead of {}%",
                                readback->current, percent));
    }
    return readback;
}

std::expected<std::vector<ChargeSample>, Error> charge_history() {
    // Read member by member: a document from before the history was kept, or one whose history
    // holds a damaged sample, still shows what it holds.
    return detail::read_device(
        [](const detail::Json& doc) -> std::expected<std::vector<ChargeSample>, Error> {
            std::vector<ChargeSample> samples;
            auto battery = doc.find(kBatterySection);
            if (battery == doc.end() || !battery->is_object()) return samples;
            auto history = battery->find("history");
            if (history == battery->end() || !history->is_array()) return samples;
            // kHistoryPoints is 720 h over 15 min, 2880 samples, so the reservation never exceeds
            // that.
            samples.reserve(std::min(history->size(), kHistoryPoints));
            for (const detail::Json& entry : *history) {
                // The limit counts kept samples only, so skipped entries do not use it up and more
                // than 2880 entries may be looked at.
                if (samples.size() == kHistoryPoints) break;
                if (auto sample = stored_sample(entry)) samples.push_back(*sample);
            }
            return samples;
        });
}

// The simulated device answers each part on its own; a list it cannot read reads as none.
std::expected<PowerSupplyReading, Error> read_power_supply() {
    // Only the battery read can fail the whole reading; unreadable devices or history become empty
    // lists, and the capability keeps its own error.
    auto battery = read_battery();
    if (!battery) return std::unexpected(std::move(battery.error()));
    PowerSupplyReading reading;
    reading.battery = std::move(*battery);
    reading.devices = power_devices().value_or(std::vector<PowerDevice>{});
    reading.capability = charge_capability();
    reading.history = charge_history().value_or(std::vector<ChargeSample>{});
    return reading;
}

}  // namespace

// The simulated counterpart of the system fill; battery_backend.cpp picks one of the two tables.
void fill(Backend& slots) {
    slots.read_battery = read_battery;
    slots.power_devices = power_devices;
    slots.charge_capability = charge_capability;
    slots.set_charge_limit_checked = set_charge_limit_checked;
    slots.charge_history = charge_history;
    slots.read_power_supply = read_power_supply;
}

}  // namespace mirn::os_actions::battery::simulated
