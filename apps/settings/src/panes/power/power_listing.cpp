#include "panes/power/power_listing.hpp"

namespace settings::panes::power {

ChargeCapReading ask_charge_cap() {
    namespace battery = mirn::os_actions::battery;
    auto capability = battery::charge_capability();
    if (capability) return std::move(*capability);
    if (battery::offers_no_charge_cap(capability.error())) return std::nullopt;
    return std::unexpected(std::move(capability.error().message));
}

LatestListing<ChargeCapReading>& charge_cap_listing() {
    static LatestListing<ChargeCapReading> listing(ask_charge_cap, std::chrono::seconds(3));
    return listing;
}

void start_charge_cap_listing() { charge_cap_listing().refresh(); }

}  // namespace settings::panes::power
