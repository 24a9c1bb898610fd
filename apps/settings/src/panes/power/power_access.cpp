#include "panes/power/power_access.hpp"

#include <utility>

#include "os_actions/power/battery.hpp"

namespace settings {

namespace {

std::optional<std::vector<std::uint32_t>> charge_limits() {
    auto capability = mirn::os_actions::battery::charge_capability();
    if (!capability) return std::nullopt;
    return std::move(capability->supported_percentages);
}

}  // namespace

PowerAccess live_power_access() { return {charge_limits}; }

}  // namespace settings
