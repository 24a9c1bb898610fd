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

// Asks the battery service now; blocks, so only ever on a worker. None when the hardware offers
// no cap; the reason when the cap could not be read, which says nothing about whether there is one.
std::expected<KnownChargeCap, std::string> ask_charge_cap();

// The same, with a failed reading taken as no capability: what the catalogue lists.
KnownChargeCap read_charge_cap();

LatestListing<KnownChargeCap>& charge_cap_listing();

// Starts a load for the pane table at start of the program; never waits.
void start_charge_cap_listing();

}  // namespace settings::panes::power
