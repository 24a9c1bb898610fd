/*
 * Reads battery, power-device and charge-cap data from the stored device record and turns it into
 * values and text for the user. BatteryInfo::from_system converts the "battery" section, and
 * summary() and the health functions derive strings from the fields it filled. A charge cap is
 * checked against the hardware's supported percentages, written through change_record, then read
 * back to confirm the stored cap matches the request.
 */
#include "os_actions/battery.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "os_actions/battery_record.hpp"
#include "os_actions/device_access.hpp"

namespace os_actions::battery {
namespace {

using detail::fail;
using stored::Battery;

constexpr std::string_view kSection = "battery";

// Any unrecognised text, including an empty string, maps to Unknown.
ChargeState state_from(const std::string& text) {
    if (text == "charging") return ChargeState::Charging;
    if (text == "discharging") return ChargeState::Discharging;
    if (text == "empty") return ChargeState::Empty;
    if (text == "fully-charged") return ChargeState::FullyCharged;
    if (text == "pending-charge") return ChargeState::PendingCharge;
    return ChargeState::Unknown;
}

// An unrecognised kind yields none, which capability_of treats as having no control.
std::optional<ChargeControlKind> kind_from(const std::string& text) {
    if (text == "discrete_conservation") return ChargeControlKind::DiscreteConservation;
    if (text == "paired_thresholds") return ChargeControlKind::PairedThresholds;
    if (text == "kernel_start_stop") return ChargeControlKind::KernelStartStop;
    if (text == "kernel_stop_only") return ChargeControlKind::KernelStopOnly;
    return std::nullopt;
}

// Charge-cap control counts only when the battery is present and its control kind is recognised;
// otherwise the result is Unavailable.
std::expected<ChargeCapability, Error> capability_of(const Battery& battery) {
    const auto& control = battery.charge_control;
    const auto kind = control ? kind_from(control->kind) : std::nullopt;
    if (!battery.present || !kind) {
        return fail(ErrorKind::Unavailable, "this device has no battery charge-cap control");
    }
    return ChargeCapability{control->supported, control->current, *kind};
}

// Hours are rounded to whole minutes; e.g. 1.5 h prints "1 h 30 min" and 0.25 h prints "15 min".
std::string duration_text(double hours) {
    const auto minutes = static_cast<long>(std::lround(hours * 60.0));
    if (minutes < 60) return fmt::format("{} min", minutes);
    return fmt::format("{} h {} min", minutes / 60, minutes % 60);
}

}  // namespace

// A failed read yields a default BatteryInfo rather than an error.
BatteryInfo BatteryInfo::from_system() {
    auto info = detail::read_section<Battery>(
        kSection, [](const Battery& b) -> std::expected<BatteryInfo, Error> {
            BatteryInfo battery;
            battery.present = b.present;
            // An absent battery returns with only present set.
            if (!battery.present) return battery;
            battery.percentage = b.percentage.value_or(0);
            battery.state = state_from(b.state.value_or(""));
            battery.cycle_count = b.cycle_count;
            battery.energy_full_wh = b.energy_full_wh;
            battery.energy_full_design_wh = b.energy_full_design_wh;
            battery.energy_wh = b.energy_wh;
            battery.energy_rate_w = b.energy_rate_w;
            // A cap of 100 or more means no limit, so charge_limit stays empty.
            if (auto cap = capability_of(b); cap && cap->current < 100)
                battery.charge_limit = cap->current;
            battery.vendor = b.vendor.value_or("");
            battery.model = b.model.value_or("");
            battery.technology = b.technology.value_or("");
            return battery;
        });
    return info ? *info : BatteryInfo{};
}

std::string BatteryInfo::summary() const {
    if (!present) return "No battery";
    // Time estimates need a positive rate and a known current energy, which keeps the divisions
    // below away from zero.
    const bool rate_known = energy_rate_w && *energy_rate_w > 0.0 && energy_wh;
    switch (state) {
        case ChargeState::Charging:
            if (rate_known && energy_full_wh && *energy_full_wh > *energy_wh) {
                // With a cap, charging ends at that share of full capacity. E.g. 50 Wh full, an
                // 80% cap, 30 Wh now and 10 W give (40-30)/10 = 1 h, shown as "1 h 0 min".
                const double target =
                    charge_limit ? *energy_full_wh * *charge_limit / 100.0 : *energy_full_wh;
                // At or above the cap already, no estimate is shown.
                if (target > *energy_wh) {
                    return "Charging · " + duration_text((target - *energy_wh) / *energy_rate_w) +
                           " until full";
                }
            }
            return "Charging";
        case ChargeState::Discharging:
            if (rate_known)
                return "Discharging · " + duration_text(*energy_wh / *energy_rate_w) + " left";
            return "Discharging";
        case ChargeState::FullyCharged:
            return "Fully charged";
        case ChargeState::PendingCharge:
            return charge_limit ? fmt::format("Not charging · held at {}% to protect the battery",
                                              *charge_limit)
                                : std::string("Not charging");
        case ChargeState::Empty:
            return "Empty";
        case ChargeState::Unknown:
            break;
    }
    return "State unknown";
}

// Full capacity over design capacity, rounded and clamped to 0..100; e.g. 42 Wh of a 50 Wh design
// gives 84. A missing or non-positive design capacity gives none.
std::optional<std::uint8_t> BatteryInfo::health_percent() const {
    if (!energy_full_wh || !energy_full_design_wh || *energy_full_design_wh <= 0.0)
        return std::nullopt;
    const double percent = std::round(*energy_full_wh / *energy_full_design_wh * 100.0);
    return static_cast<std::uint8_t>(std::clamp(percent, 0.0, 100.0));
}

std::string BatteryInfo::health_explanation() const {
    auto health = health_percent();
    if (!health) return "The battery does not report its capacity.";
    // 80% separates the normal-wear message from the warning.
    if (*health >= 80) {
        return fmt::format(
            "The battery holds {}% of its design capacity, which is normal for its age.", *health);
    }
    return fmt::format(
        "The battery holds {}% of its design capacity; expect noticeably shorter runtimes.",
        *health);
}

std::expected<std::vector<PowerDevice>, Error> power_devices() {
    return detail::read_section<std::vector<stored::PowerDevice>>(
        "power_devices",
        [](const std::vector<stored::PowerDevice>& devices)
            -> std::expected<std::vector<PowerDevice>, Error> {
            std::vector<PowerDevice> list;
            for (const stored::PowerDevice& d : devices) {
                list.push_back(
                    PowerDevice{d.name, d.model, d.kind, d.kind == "ups", d.percentage, d.state});
            }
            return list;
        });
}

std::expected<ChargeCapability, Error> charge_capability() {
    return detail::read_section<Battery>(kSection, capability_of);
}

// The requested percent must appear in the hardware's supported list; otherwise the change
// function returns Invalid and sets nothing.
std::expected<ChargeCapability, Error> set_charge_limit_checked(std::uint32_t percent) {
    auto written = detail::change_record<Battery>(
        kSection, [&](Battery& battery) -> std::expected<void, Error> {
            auto cap = capability_of(battery);
            if (!cap) return std::unexpected(cap.error());
            const auto& supported = cap->supported_percentages;
            if (std::find(supported.begin(), supported.end(), percent) == supported.end()) {
                return fail(ErrorKind::Invalid,
                            fmt::format("the hardware does not support a {}% charge cap", percent));
            }
            battery.charge_control->current = percent;
            // Above the new cap the charger stops and the battery waits.
            if (battery.percentage.value_or(0) >= percent && battery.state == "charging") {
                battery.state = "pending-charge";
            }
            return {};
        });
    if (!written) return std::unexpected(written.error());
    // The capability is read back after the write. If the stored cap differs from the request,
    // e.g. 80 asked and 100 read, the result is Failed.
    auto readback = charge_capability();
    if (!readback) return readback;
    if (readback->current != percent) {
        return fail(ErrorKind::Failed,
                    fmt::format("the hardware kept a {}% charge cap instead of {}%",
                                readback->current, percent));
    }
    return readback;
}

}  // namespace os_actions::battery
