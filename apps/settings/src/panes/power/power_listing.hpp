#pragma once

// The battery charge cap the catalogue last saw, read off the UI thread (see LatestListing): at
// start, whenever the page reads it, and when a listing finds it stale. An answer without a
// capability (no battery, no cap, a failed reading) offers no charge-cap action.

#include <expected>
#include <optional>
#include <string>

#include "os_actions/power/battery.hpp"
#include "panes/kit/latest_listing.hpp"

namespace settings::panes::power {

using KnownChargeCap = std::optional<mirn::os_actions::battery::ChargeCapability>;
// A reading: the cap, or the reason it could not be read.
using ChargeCapReading = std::expected<KnownChargeCap, std::string>;

// A charge-cap answer of the battery layer as a reading: no_charge_cap_control() reads as none.
ChargeCapReading charge_cap_reading(
    std::expected<mirn::os_actions::battery::ChargeCapability, mirn::os_actions::Error> answer);

// Asks the battery service now; blocks, so only ever on a worker. None when the hardware offers
// no cap; the reason when the cap could not be read, which says nothing about whether there is one.
ChargeCapReading ask_charge_cap();

// The readings the catalogue lists (a failed one offers no action) and the charge-limit check
// judges by.
LatestListing<ChargeCapReading>& charge_cap_listing();

// Starts a load for the pane table at start of the program; never waits.
void start_charge_cap_listing();

}  // namespace settings::panes::power
