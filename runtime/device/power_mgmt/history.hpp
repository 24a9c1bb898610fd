#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

// The battery's charge history: what the power manager recorded of the charge over time.
namespace mirn::power_mgmt::history {

struct BatterySample {
    // Seconds since the Unix epoch.
    std::int64_t time = 0;
    // Charge, 0 to 100.
    double percent = 0.0;

    friend bool operator==(const BatterySample&, const BatterySample&) = default;
};

// The recorded samples, oldest first. A device that records none (no battery, or a device
// document from before the history was kept) answers an empty list; a store that cannot be
// read answers its error.
std::expected<std::vector<BatterySample>, std::string> load_battery_history();

}  // namespace mirn::power_mgmt::history
