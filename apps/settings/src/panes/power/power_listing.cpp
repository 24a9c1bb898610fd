#include "panes/power/power_listing.hpp"

namespace settings::panes::power {

KnownChargeCap read_charge_cap() {
    auto capability = mirn::os_actions::battery::charge_capability();
    if (!capability) return std::nullopt;
    return std::move(*capability);
}

LatestListing<KnownChargeCap>& charge_cap_listing() {
    static LatestListing<KnownChargeCap> listing(read_charge_cap, std::chrono::seconds(3));
    return listing;
}

void start_charge_cap_listing() { charge_cap_listing().refresh(); }

}  // namespace settings::panes::power
