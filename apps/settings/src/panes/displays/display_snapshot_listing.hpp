#pragma once

// The display hardware snapshot as last read, off the UI thread (see LatestListing): at start,
// and when a listing or a check finds it stale. The catalogue lists its outputs and the display
// checks judge a request against it, so neither waits for the display server.

#include "panes/kit/latest_listing.hpp"
#include "settings_store/hardware/display_snapshot.hpp"

namespace settings::panes::displays {

LatestListing<mirn::settings_store::hardware::DisplayHardwareSnapshot>& display_snapshot_listing();

// Starts a load for the pane table at start of the program; never waits.
void start_display_snapshot_listing();

}  // namespace settings::panes::displays
