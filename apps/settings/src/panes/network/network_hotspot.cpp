/*
 * Turns the hotspot form's name, band text and password into a configuration that passes its own
 * validation, or into that validation's message.
 */
#include "panes/network/network_hotspot.hpp"

namespace settings::panes::network {

std::uint8_t hotspot_band(std::string_view text) {
    if (text == "2.4 GHz") return 1;
    if (text == "5 GHz") return 2;
    return 0;
}

std::expected<mirn::os_actions::network::HotspotConfiguration, std::string> hotspot_configuration(
    std::string_view ssid, std::string_view band, const mirn::secret::SecretBuffer& password) {
    mirn::os_actions::network::HotspotConfiguration configuration;
    configuration.ssid = std::string(ssid);
    configuration.password = password.get();
    configuration.band = hotspot_band(band);
    // Validation runs on the assembled record, so a rejection reaches the pane as text to show
    // instead of a configuration.
    if (auto valid = configuration.validate(); !valid) {
        return std::unexpected(valid.error().message);
    }
    return configuration;
}

}  // namespace settings::panes::network
