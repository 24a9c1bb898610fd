/*
 * Turns a BatteryInfo, filled by whichever backend read it, into the words a page shows: a status
 * line with a time estimate, a health figure and its explanation. Time estimates prefer the power
 * service's own seconds and fall back to stored energy divided by the rate. A charge cap changes
 * the point to which charging is timed. The NotFound error kind is kept for a missing charge-cap
 * control alone, so offers_no_charge_cap can recognise it by kind.
 */
#include "os_actions/power/battery.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

// What the battery layer says in words, the same for every backend.
namespace mirn::os_actions::battery {
namespace {

// Rounds to whole minutes first, then splits them: 4.683 h is 281 min and reads "4 h 41 min";
// under an hour only minutes show, so 0.5 h gives "30 min".
std::string duration_text(double hours) {
    const auto minutes = static_cast<long>(std::lround(hours * 60.0));
    if (minutes < 60) return fmt::format("{} min", minutes);
    return fmt::format("{} h {} min", minutes / 60, minutes % 60);
}

// Zero or negative seconds mean the service gave no estimate, so they give none and summary falls
// back to the rate; 5400 s gives 1.5 h.
std::optional<double> hours_of(const std::optional<std::int64_t>& seconds) {
    if (!seconds || *seconds <= 0) return std::nullopt;
    return static_cast<double>(*seconds) / 3600.0;
}

}  // namespace

BatteryInfo BatteryInfo::from_system() { return read_battery().value_or(BatteryInfo{}); }

std::string BatteryInfo::summary() const {
    if (!present) return "No battery";
    // The rate must be above zero before it divides, and the current energy must be known.
    const bool rate_known = energy_rate_w && *energy_rate_w > 0.0 && energy_wh;
    switch (state) {
        case ChargeState::Charging:
            // Held below full, the charge stops at the cap: the service's estimate to full
            // would overstate the wait.
            if (auto hours = hours_of(seconds_to_full); hours && !charge_limit) {
                return "Charging · " + duration_text(*hours) + " until full";
            }
            if (rate_known && energy_full_wh && *energy_full_wh > *energy_wh) {
                // With an 80% cap and 50 Wh full the target is 40 Wh; at 30 Wh and 10 W that is 1
                // h, shown as "1 h 0 min". At or above the target only "Charging" is shown.
                const double target =
                    charge_limit ? *energy_full_wh * *charge_limit / 100.0 : *energy_full_wh;
                if (target > *energy_wh) {
                    return "Charging · " + duration_text((target - *energy_wh) / *energy_rate_w) +
                           " until full";
                }
            }
            return "Charging";
        case ChargeState::Discharging:
            if (auto hours = hours_of(seconds_to_empty)) {
                return "Discharging · " + duration_text(*hours) + " left";
            }
            // 30 Wh at 6.4 W is 4.6875 h, shown as "4 h 41 min" left.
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

std::optional<std::uint8_t> BatteryInfo::health_percent() const {
    if (!energy_full_wh || !energy_full_design_wh || *energy_full_design_wh <= 0.0)
        return std::nullopt;
    // 42.5 Wh of a 50 Wh design gives 85; a battery above its design, 52 of 50, is clamped to 100.
    const double percent = std::round(*energy_full_wh / *energy_full_design_wh * 100.0);
    return static_cast<std::uint8_t>(std::clamp(percent, 0.0, 100.0));
}

std::string BatteryInfo::health_explanation() const {
    auto health = health_percent();
    if (!health) return "The battery does not report its capacity.";
    // 80% is the line between the two wordings.
    if (*health >= 80) {
        return fmt::format(
            "The battery holds {}% of its design capacity, which is normal for its age.", *health);
    }
    return fmt::format(
        "The battery holds {}% of its design capacity; expect noticeably shorter runtimes.",
        *health);
}

// A service that is not running or did not answer is Unavailable too, so "no cap" has a kind of
// its own: the cap control is not there, as against not known.
Error no_charge_cap_control() {
    return {ErrorKind::NotFound, "this device has no battery charge-cap control"};
}

// Only the kind is compared, so any NotFound error counts as no cap, whatever its message says.
bool offers_no_charge_cap(const Error& error) { return error.kind == ErrorKind::NotFound; }

}  // namespace mirn::os_actions::battery
