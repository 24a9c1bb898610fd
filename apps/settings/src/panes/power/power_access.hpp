#pragma once

// What the Power pane's operation checks ask of the device: the battery's charge limits.
// live_power_access() binds it; tests may stand in.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace settings {

struct PowerAccess {
    // The supported charge limits; none when the hardware has no charge control, the reason
    // when it could not be read.
    std::function<std::expected<std::optional<std::vector<std::uint32_t>>, std::string>()>
        charge_limits;
};

PowerAccess live_power_access();

}  // namespace settings
