#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "os_actions/power/battery.hpp"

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

// The recorded samples as a chart of at most `points` values draws them, oldest first: each
// run of consecutive samples that falls on one value is drawn as its mean (the last sample's
// time), so the chart's cost is bounded whatever the service recorded.
std::vector<BatterySample> chart_samples(
    const std::vector<mirn::os_actions::battery::ChargeSample>& recorded, std::size_t points);

}  // namespace mirn::power_mgmt::history
