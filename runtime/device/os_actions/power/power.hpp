#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os_actions/error.hpp"

// Power profiles of the device: on the machine the power-profiles service's
// (org.freedesktop.UPower.PowerProfiles, or its older name net.hadess.PowerProfiles), on the
// simulated device its document's.
namespace mirn::os_actions::power {

enum class PowerProfile : std::uint8_t { PowerSaver = 0, Balanced = 1, Performance = 2 };

// "power-saver", "balanced", "performance": the service's own names.
std::string_view profile_id(PowerProfile profile);
std::optional<PowerProfile> profile_from_id(std::string_view id);

std::expected<PowerProfile, Error> get_power_profile();
// The profiles this hardware offers, in the order above.
std::expected<std::vector<PowerProfile>, Error> available_power_profiles();
// Refuses a profile the hardware does not offer.
std::expected<void, Error> set_power_profile(PowerProfile profile);

// A program that keeps a profile in force while it runs (a game Performance, a daemon Power
// Saver on a low battery) until the person picks another.
struct ProfileHold {
    PowerProfile profile = PowerProfile::Balanced;
    std::string reason;
    std::string application_id;

    friend bool operator==(const ProfileHold&, const ProfileHold&) = default;
};

// Why the service holds a profile back or in place.
struct ProfileConditions {
    // The service's reason Performance runs degraded or is unavailable ("lap-detected",
    // "high-operating-temperature", ...); empty when it does not.
    std::string performance_degraded;
    std::vector<ProfileHold> holds;

    friend bool operator==(const ProfileConditions&, const ProfileConditions&) = default;
};

std::expected<ProfileConditions, Error> profile_conditions();

}  // namespace mirn::os_actions::power
