/*
 * Binds the Power pane's sources to the operating-system calls and merges their answers into one
 * PowerReading. live_power_sources() wraps each call in a lambda that turns its error into a
 * message string. read_power() asks the profile service first and then the power supply.
 * resolve_profiles() folds the two profile answers into a list, a current choice and at most one
 * notice. The power-supply source also hands each charge-cap result, or its failure, to the shared
 * charge_cap_listing() together with the listing version taken before the read.
 */
#include "panes/power/power_sources.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string>
#include <utility>

#include "os_actions/service_away.hpp"
#include "os_actions/service_names.hpp"

namespace settings::panes::power {
namespace {

namespace battery = mirn::os_actions::battery;
namespace power = mirn::os_actions::power;
using mirn::os_actions::with_message;

}  // namespace

PowerSources live_power_sources() {
    PowerSources sources;
    sources.current_profile = [] { return with_message(power::get_power_profile()); };
    sources.available_profiles = [] { return with_message(power::available_power_profiles()); };
    sources.profile_conditions = [] {
        return power::profile_conditions().value_or(power::ProfileConditions{});
    };
    sources.power_supply = []() -> std::expected<PowerSupply, std::string> {
        // The version is read before the supply, so the result remembered below on either path is
        // paired with the listing state from the start of this read.
        std::string version = charge_cap_listing().source_version();
        auto read = battery::read_power_supply();
        if (!read) {
            charge_cap_listing().remember(std::unexpected(read.error().message),
                                          std::move(version));
            return std::unexpected(std::move(read.error().message));
        }
        PowerSupply supply;
        supply.battery = std::move(read->battery);
        // Reduced here, on the worker: the page only ever holds what its chart draws.
        supply.history = mirn::power_mgmt::history::chart_samples(read->history, kChartValues);
        supply.devices = std::move(read->devices);
        supply.capability = charge_cap_reading(std::move(read->capability));
        charge_cap_listing().remember(supply.capability, std::move(version));
        return supply;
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
    // A failed list leaves available empty. A known current profile missing from the list is
    // appended, so whenever current_known is true the list contains current.
    if (available) reading.available = *available;
    if (current) {
        reading.current = *current;
        reading.current_known = true;
        if (std::ranges::find(reading.available, *current) == reading.available.end()) {
            reading.available.push_back(*current);
        }
    } else if (!reading.available.empty()) {
        // Without a current answer the first listed profile stands in and current_known stays
        // false. With neither answer, current keeps its default, Balanced.
        reading.current = reading.available.front();
    }
    std::vector<std::string> failures;
    if (!current) failures.push_back(current.error());
    // A service that is not there fails both reads with the same words: they are said once.
    if (!available && (current || current.error() != available.error())) {
        failures.push_back(fmt::format("capabilities: {}", available.error()));
    }
    // Example: both reads fail with "no service", giving "Power-profile service is unavailable: no
    // service." Different errors A and B give "...: A; capabilities: B."
    if (!failures.empty()) {
        reading.notice =
            fmt::format("Power-profile service is unavailable: {}.", fmt::join(failures, "; "));
    }
    return reading;
}

PowerReading read_power(const PowerSources& sources) {
    PowerReading reading;
    const auto current = sources.current_profile();
    // A profiles service that let one call run out its limit is asked nothing more in this
    // reading: each further call would hold the page as long again before it says so.
    if (!current && mirn::os_actions::says_service_silent(current.error())) {
        // Passing the current error as the list's error gives resolve_profiles two equal failures,
        // so it names them once. The conditions stay default.
        reading.profiles = resolve_profiles(current, std::unexpected(current.error()));
    } else {
        reading.profiles = resolve_profiles(current, sources.available_profiles());
        // An empty profile_conditions function is skipped, leaving the conditions default.
        if (sources.profile_conditions) reading.conditions = sources.profile_conditions();
    }
    auto supply = sources.power_supply();
    if (!supply) {
        // The message is copied first and moved second, so both failures carry the same text. The
        // battery stays default, which reads as absent.
        reading.battery_failure = supply.error();
        reading.capability_failure = std::move(supply.error());
        return reading;
    }
    reading.battery = std::move(supply->battery);
    reading.history = std::move(supply->history);
    reading.devices = std::move(supply->devices);
    if (supply->capability) {
        reading.capability = std::move(*supply->capability);
    } else {
        reading.capability_failure = std::move(supply->capability.error());
    }
    return reading;
}

}  // namespace settings::panes::power
