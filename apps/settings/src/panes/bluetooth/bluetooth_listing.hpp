#pragma once

// The Bluetooth devices as last read, off the UI thread (see LatestListing): at start, whenever
// the page reads them through the live backend, and when a listing finds them stale. The
// catalogue lists them and the operation checks judge a request against them, so neither waits
// for BlueZ, which may be slow or not answer at all.

#include <expected>
#include <string>
#include <vector>

#include "panes/bluetooth/bluetooth_backend.hpp"
#include "panes/kit/latest_listing.hpp"

namespace settings::panes::bluetooth {

// The devices, or the layer's text when they could not be listed.
using KnownDevices = std::expected<std::vector<BluetoothDevice>, std::string>;

// Asks BlueZ now; blocks, so only ever on a worker.
KnownDevices read_bluetooth_devices();

LatestListing<KnownDevices>& bluetooth_listing();

// Starts a load for the pane table at start of the program; never waits.
void start_bluetooth_listing();

}  // namespace settings::panes::bluetooth
