#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "os_actions/error.hpp"

// Power profiles of the device.
namespace os_actions::power {

enum class PowerProfile : std::uint8_t { PowerSaver = 0, Balanced = 1, Performance = 2 };

// "power-saver", "balanced", "performance": the service's own names.
std::string_view profile_id(PowerProfile profile);
std::optional<PowerProfile> profile_from_id(std::string_view id);

std::expected<PowerProfile, Error> get_power_profile();
// The profiles this hardware offers, in the order above.
std::expected<std::vector<PowerProfile>, Error> available_power_profiles();
// Refuses a profile the hardware does not offer.
std::expected<void, Error> set_power_profile(PowerProfile profile);

}  // namespace os_actions::power
