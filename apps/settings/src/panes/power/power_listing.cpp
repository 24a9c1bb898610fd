/*
 * Reads the battery charge cap through the battery layer and keeps it in a single shared
 * LatestListing. charge_cap_reading sorts the layer's answer into three cases: a capability, none,
 * or a failure text.
 */
#include "panes/power/power_listing.hpp"

namespace settings::panes::power {

ChargeCapReading charge_cap_reading(
    std::expected<mirn::os_actions::battery::ChargeCapability, mirn::os_actions::Error> answer) {
    if (answer) return std::move(*answer);
    // "No cap offered" counts as a successful reading with no value. Only other errors become the
    // failure text.
    if (mirn::os_actions::battery::offers_no_charge_cap(answer.error())) return std::nullopt;
    return std::unexpected(std::move(answer.error().message));
}

ChargeCapReading ask_charge_cap() {
    return charge_cap_reading(mirn::os_actions::battery::charge_capability());
}

LatestListing<ChargeCapReading>& charge_cap_listing() {
    // A function-local static, so every caller shares one listing, built on the first call.
    static LatestListing<ChargeCapReading> listing(ask_charge_cap, std::chrono::seconds(3));
    return listing;
}

void start_charge_cap_listing() { charge_cap_listing().refresh(); }

}  // namespace settings::panes::power
