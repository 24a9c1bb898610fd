#pragma once

// What the Power pane's operation checks ask of the device: the battery's charge limits.
// live_power_access() binds it; tests may stand in.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace settings {

struct PowerAccess {
    // The supported charge limits; none when the hardware has no charge control, the reason
    // when it could not be read. Asks the battery service: only on a worker.
    std::function<std::expected<std::optional<std::vector<std::uint32_t>>, std::string>()>
        charge_limits;
    // The same, answered from the last reading without asking; null before the first reading.
    std::function<std::shared_ptr<const PowerAccess>()> latest;
};

PowerAccess live_power_access();

}  // namespace settings
