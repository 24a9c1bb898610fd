#pragma once

// The Wi-Fi continuity service of the simulated device. Sealed passwords live in
// "wifi-continuity.json" beside the device document, each encrypted with a key kept in
// "wifi-continuity.key" there (mode 0600); no passphrase is ever written in the clear. The real
// service is the desktop's collaboration broker.

#include <filesystem>
#include <mutex>
#include <string_view>

#include "panes/network/network_backends.hpp"

namespace settings::panes::network {

namespace stand_in_text {
inline constexpr std::string_view kUnreadableStore = "the sealed store cannot be read";
inline constexpr std::string_view kNothingSealed =
    "this device keeps no readable copy of the saved password, so nothing was sealed; join the "
    "network with its password once to seal it";
}  // namespace stand_in_text

class ContinuityStandIn final : public ContinuityService {
  public:
    // Files in `folder`.
    explicit ContinuityStandIn(std::filesystem::path folder);
    // Files beside the device document.
    ContinuityStandIn();

    std::expected<ContinuityReply, std::string> call(const ContinuityRequest& request) override;

  private:
    std::expected<ContinuityReply, std::string> lookup(const continuity::Lookup& request);
    std::expected<ContinuityReply, std::string> seal(const continuity::Seal& request);
    std::expected<ContinuityReply, std::string> share(const continuity::ShareProfile& request);

    std::filesystem::path folder_;
    std::mutex lock_;
};

}  // namespace settings::panes::network
