#pragma once

// The hotspot record as the pane builds it from its form and its password field.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "os_actions/network/network.hpp"
#include "secret/secret_buffer.hpp"

namespace settings::panes::network {

inline constexpr std::string_view kDefaultHotspotSsid = "Mirn Hotspot";
inline constexpr std::string_view kAutomaticBand = "Automatic";

// Exactly "2.4 GHz" is 1 and "5 GHz" 2; anything else is automatic (0).
std::uint8_t hotspot_band(std::string_view text);

// The configuration of that name and band with a copy of the typed password, once it
// validates; else the validation's text.
std::expected<mirn::os_actions::network::HotspotConfiguration, std::string> hotspot_configuration(
    std::string_view ssid, std::string_view band, const mirn::secret::SecretBuffer& password);

}  // namespace settings::panes::network
