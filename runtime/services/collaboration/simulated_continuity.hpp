#pragma once

// The Wi-Fi continuity service of the simulated device (MIRN_DEVICE_STATE only). Sealed
// passwords live in "wifi-continuity.json" beside the device document, each encrypted with a key
// kept in "wifi-continuity.key" there (mode 0600); no passphrase is ever written in the clear.
// A saved profile is looked up in the device document. The caller serialises the calls.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "collaboration/wifi_continuity.hpp"

namespace mirn::collaboration::broker {

namespace simulated_text {
inline constexpr std::string_view kUnreadableStore = "the sealed store cannot be read";
inline constexpr std::string_view kNothingSealed =
    "this device keeps no readable copy of the saved password, so nothing was sealed; join the "
    "network with its password once to seal it";
}  // namespace simulated_text

class SimulatedContinuity {
  public:
    // Files in `folder`.
    explicit SimulatedContinuity(std::filesystem::path folder);
    // Files beside the device document.
    SimulatedContinuity();

    std::expected<WifiContinuityReply, std::string> call(const WifiContinuityRequest& request);

  private:
    std::expected<WifiContinuityReply, std::string> lookup(const Lookup& request);
    std::expected<WifiContinuityReply, std::string> seal(const Seal& request);
    std::expected<WifiContinuityReply, std::string> share(const ShareProfile& request);

    std::filesystem::path folder_;
};

}  // namespace mirn::collaboration::broker
