#include "panes/power/power_sources.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <utility>

#include "os_actions/service_names.hpp"
#include "panes/power/power_listing.hpp"

namespace settings::panes::power {
namespace {

namespace battery = mirn::os_actions::battery;
namespace power = mirn::os_actions::power;
using mirn::os_actions::with_message;

constexpr std::string_view kPowerServiceOutOfTime = "UPower did not answer in time";

}  // namespace

PowerSources live_power_sources() {
    PowerSources sources;
    sources.current_profile = [] { return with_message(power::get_power_profile()); };
    sources.available_profiles = [] { return with_message(power::available_power_profiles()); };
    sources.profile_conditions = [] {
        return power::profile_conditions().value_or(power::ProfileConditions{});
    };
    sources.battery = [] { return with_message(battery::read_battery()); };
    sources.history = [] {
        return mirn::power_mgmt::history::load_battery_history().value_or(
            std::vector<mirn::power_mgmt::history::BatterySample>{});
    };
    sources.devices = [] {
        return battery::power_devices().value_or(std::vector<battery::PowerDevice>{});
    };
    sources.capability = [] {
        auto capability = ask_charge_cap();
        charge_cap_listing().remember(capability);
        return capability;
    };
    sources.set_charge_limit = [](std::uint32_t percent) {
        return with_message(battery::set_charge_limit_checked(percent));
    };
    sources.services = mirn::os_actions::service_names::power();
    return sources;
}

ProfileReading resolve_profiles(
    const std::expected<power::PowerProfile, std::string>& current,
    const std::expected<std::vector<power::PowerProfile>, std::string>& available) {
    ProfileReading reading;
    if (available) reading.available = *available;
    if (current) {
        reading.current = *current;
        reading.current_known = true;
        if (std::ranges::find(reading.available, *current) == reading.available.end()) {
            reading.available.push_back(*current);
        }
    } else if (!reading.available.empty()) {
        reading.current = reading.available.front();
    }
    std::vector<std::string> failures;
    if (!current) failures.push_back(current.error());
    if (!available) failures.push_back(fmt::format("capabilities: {}", available.error()));
    if (!failures.empty()) {
        reading.notice =
            fmt::format("Power-profile service is unavailable: {}.", fmt::join(failures, "; "));
    }
    return reading;
}

PowerReading read_power(const PowerSources& sources, std::chrono::steady_clock::duration limit) {
    PowerReading reading;
    reading.profiles = resolve_profiles(sources.current_profile(), sources.available_profiles());
    if (sources.profile_conditions) reading.conditions = sources.profile_conditions();
    const auto battery_asked = std::chrono::steady_clock::now();
    if (auto battery = sources.battery()) {
        reading.battery = std::move(*battery);
    } else {
        reading.battery_failure = std::move(battery.error());
    }
    if (std::chrono::steady_clock::now() - battery_asked >= limit) {
        // The history, the devices and the cap would wait for the same service once more each.
        reading.capability_failure =
            reading.battery_failure.value_or(std::string(kPowerServiceOutOfTime));
        return reading;
    }
    reading.history = sources.history();
    reading.devices = sources.devices();
    if (auto capability = sources.capability()) {
        reading.capability = std::move(*capability);
    } else {
        reading.capability_failure = std::move(capability.error());
    }
    return reading;
}

}  // namespace settings::panes::power
