#pragma once

// For network_backend.cpp only: the network operations on the simulated device document, filled
// into the backend table by the files that hold them.

#include "os_actions/network/network_backend.hpp"

namespace mirn::os_actions::network::simulated {

// Wi-Fi networks and joining them (network_wifi.cpp).
void fill_wifi(Backend& slots);
// Saved connection profiles (network_profiles.cpp).
void fill_profiles(Backend& slots);
// The wired port, radios, hotspot, VPNs and diagnostics (network_links.cpp).
void fill_links(Backend& slots);

}  // namespace mirn::os_actions::network::simulated
