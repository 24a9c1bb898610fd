#pragma once

// The Wi-Fi continuity service on the machine: passwords are sealed, one box per device, for the
// person's other certified devices, as the active identity's verified fleet lists them (the fleet
// Devices & Sync shows), with this device's own key pair from the identity root. A lookup hands
// back only a password another certified device sealed for this one. With no other certified
// device there is nobody to seal for, and the answer says so. A saved profile is shared with the
// password NetworkManager keeps for it. The caller serialises the calls.

#include <expected>
#include <string>

#include "collaboration/wifi_continuity.hpp"

namespace mirn::collaboration::broker::certified {

std::expected<WifiContinuityReply, std::string> call(const WifiContinuityRequest& request);

}  // namespace mirn::collaboration::broker::certified
