#include "panes/power/power_access.hpp"

#include <utility>

#include "panes/power/power_listing.hpp"

namespace settings {

namespace {

std::expected<std::optional<std::vector<std::uint32_t>>, std::string> charge_limits() {
    auto capability = panes::power::ask_charge_cap();
    if (!capability) return std::unexpected(std::move(capability.error()));
    if (!*capability) return std::nullopt;
    return std::move((*capability)->supported_percentages);
}

}  // namespace

PowerAccess live_power_access() { return {charge_limits}; }

}  // namespace settings
