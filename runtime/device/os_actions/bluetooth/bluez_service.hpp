#pragma once

// For bluez_backend.cpp only: the Bluetooth operations on the machine's own adapter, through
// BlueZ on the system bus, filled into the backend table by the files that hold them.

#include "os_actions/bluetooth/bluez_backend.hpp"

namespace mirn::os_actions::bluez::system {

// The adapter's state and its devices (bluez_read.cpp).
void fill_reads(Backend& slots);
// Power, discovery and the changes to a device (bluez_change.cpp).
void fill_changes(Backend& slots);
// Pairing with the program's own agent (bluez_pairing.cpp).
void fill_pairing(Backend& slots);

}  // namespace mirn::os_actions::bluez::system
