#pragma once

// Where the Power pane reads the device and changes the charge cap: one call per source, bound
// to the operating-system layer by live_power_sources(); a test may stand in for any. Every
// call may block on a service, so the pane runs them on its workers only.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "os_actions/power/battery.hpp"
#include "os_actions/power/power.hpp"
#include "panes/power/power_listing.hpp"
#include "power_mgmt/history.hpp"

namespace settings::panes::power {

// The most values of the charge history the page's chart draws: one per point of its width.
inline constexpr std::size_t kChartValues = 320;

// What the power service tells of the battery, the power devices and the charge cap, read in
// one conversation with it.
struct PowerSupply {
    mirn::os_actions::battery::BatteryInfo battery;
    // Oldest first, at most kChartValues.
    std::vector<mirn::power_mgmt::history::BatterySample> history;
    std::vector<mirn::os_actions::battery::PowerDevice> devices;
    // None when the hardware offers no charge cap; the reason when the cap could not be read.
    ChargeCapReading capability;
};

struct PowerSources {
    std::function<std::expected<mirn::os_actions::power::PowerProfile, std::string>()>
        current_profile;
    std::function<std::expected<std::vector<mirn::os_actions::power::PowerProfile>, std::string>()>
        available_profiles;
    // Why the service holds a profile back or in place; unreadable reads as none, since the
    // profile notice already names the service's failure.
    std::function<mirn::os_actions::power::ProfileConditions()> profile_conditions;
    // Fails when the power service cannot be asked or did not answer in time; an absent
    // battery is no failure, and a history or list it could not give reads as empty.
    std::function<std::expected<PowerSupply, std::string>()> power_supply;
    // Sets the cap and answers the capability the hardware reports afterwards.
    std::function<std::expected<mirn::os_actions::battery::ChargeCapability, std::string>(
        std::uint32_t)>
        set_charge_limit;
    // The system services whose announcements mean a reading may be out of date, by bus name.
    std::vector<std::string> services;
};

PowerSources live_power_sources();

// The profiles as the pane starts with them: the current one, the list completed with it, and
// the notice that names the service's failures.
struct ProfileReading {
    mirn::os_actions::power::PowerProfile current = mirn::os_actions::power::PowerProfile::Balanced;
    std::vector<mirn::os_actions::power::PowerProfile> available;
    std::optional<std::string> notice;
    // Whether the service said which profile is active; until it does `current` is only the
    // list's first, which the page neither shows as chosen nor takes as already set.
    bool current_known = false;

    friend bool operator==(const ProfileReading&, const ProfileReading&) = default;
};

ProfileReading resolve_profiles(
    const std::expected<mirn::os_actions::power::PowerProfile, std::string>& current,
    const std::expected<std::vector<mirn::os_actions::power::PowerProfile>, std::string>&
        available);

// Everything the pane reads of the device when it is built.
struct PowerReading {
    ProfileReading profiles;
    mirn::os_actions::power::ProfileConditions conditions;
    mirn::os_actions::battery::BatteryInfo battery;
    // Why the battery could not be read ("UPower is not running on this system"); the battery
    // then reads as absent, and the page says this instead of showing mains power.
    std::optional<std::string> battery_failure;
    std::vector<mirn::power_mgmt::history::BatterySample> history;
    std::vector<mirn::os_actions::battery::PowerDevice> devices;
    std::optional<mirn::os_actions::battery::ChargeCapability> capability;
    // Why the cap could not be read; the page then offers no cap and does not call the hardware
    // one without it either.
    std::optional<std::string> capability_failure;

    friend bool operator==(const PowerReading&, const PowerReading&) = default;
};

// Reads every source; never fails. A power supply that could not be read leaves the battery
// absent with the reason, and the charge cap unreadable for the same reason.
PowerReading read_power(const PowerSources& sources);

}  // namespace settings::panes::power
