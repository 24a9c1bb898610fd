#pragma once

// The Wi-Fi continuity service: it seals a Wi-Fi network's name, security kind and password for
// the person's certified devices, hands a password sealed for this device back to it, and seals
// a saved Wi-Fi profile on request. Every call may block (files, the identity folder, the network
// service): callers make them from worker threads. Safe to call from several at once.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "secret/secret_string.hpp"

namespace mirn::collaboration::broker {

// 0 for WPA personal, 1 for WPA3 personal.
using NetworkClass = std::uint8_t;

struct Lookup {
    std::string network;
    NetworkClass network_class = 0;
};
struct Seal {
    std::string network;
    mirn::secret::SecretString passphrase;
    NetworkClass network_class = 0;
};
struct ShareProfile {
    std::string profile;  // the saved profile's identifier
};

struct Found {
    mirn::secret::SecretString passphrase;
};
struct NotFound {};
struct Sealed {
    std::string name;
};
struct Failed {
    std::string text;
};

using WifiContinuityRequest = std::variant<Lookup, Seal, ShareProfile>;
using WifiContinuityReply = std::variant<Found, NotFound, Sealed, Failed>;

namespace text {
inline constexpr std::string_view kNoOtherCertifiedDevice = "you have no other certified device";
inline constexpr std::string_view kNotCertified =
    "this device is not one of your certified devices";
inline constexpr std::string_view kFleetUnreadable = "your certified devices could not be read: ";
}  // namespace text

// A reply, or the text of a service error. On a simulated device (MIRN_DEVICE_STATE) the
// simulated service answers; otherwise the certified devices of the active identity's fleet.
std::expected<WifiContinuityReply, std::string> wifi_continuity_command(
    const WifiContinuityRequest& request);

}  // namespace mirn::collaboration::broker
