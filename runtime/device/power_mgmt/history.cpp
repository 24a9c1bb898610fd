#include "power_mgmt/history.hpp"

#include <algorithm>

#include "os_actions/power/battery.hpp"

namespace mirn::power_mgmt::history {

std::expected<std::vector<BatterySample>, std::string> load_battery_history() {
    auto recorded = mirn::os_actions::battery::charge_history();
    if (!recorded) return std::unexpected(std::move(recorded.error().message));
    std::vector<BatterySample> samples;
    samples.reserve(recorded->size());
    for (const auto& sample : *recorded) {
        // A charge outside 0 to 100 is no charge this page can draw.
        if (!(sample.percent >= 0.0 && sample.percent <= 100.0)) continue;
        samples.push_back(BatterySample{sample.time, sample.percent});
    }
    std::ranges::stable_sort(samples, {}, &BatterySample::time);
    return samples;
}

}  // namespace mirn::power_mgmt::history
