#pragma once

// Whether a wired device exists, as last read off the UI thread (see LatestListing): at start,
// whenever the page reads its status, and when a check finds it stale. The check of a wired
// change judges by it, so that it never waits for NetworkManager.

#include <expected>
#include <string>

#include "panes/kit/latest_listing.hpp"

namespace settings::panes::network {

// True when a wired device exists; the layer's text when it could not be told.
using KnownWired = std::expected<bool, std::string>;

// Asks NetworkManager now; blocks, so only ever on a worker.
KnownWired read_wired_present();

LatestListing<KnownWired>& wired_listing();

// Starts a load for the pane table at start of the program; never waits.
void start_wired_listing();

}  // namespace settings::panes::network
