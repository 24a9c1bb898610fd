#pragma once

// What the Power pane's operation checks ask of the device: the battery's charge limits.
// live_power_access() binds it; tests may stand in.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace settings {

struct PowerAccess {
    // The supported charge limits; none when charge control cannot be read or is absent.
    std::function<std::optional<std::vector<std::uint32_t>>()> charge_limits;
};

PowerAccess live_power_access();

}  // namespace settings
