/*
 * RealDispatcher's methods each pass their arguments unchanged to one free function of the
 * display, audio, network, bluez or power operations and return that function's result as it is.
 * So every check and every error a caller sees comes from that function, and no method keeps state
 * or does work before or after the call.
 */
#include "os_actions/dispatcher.hpp"

#include "os_actions/audio/audio.hpp"
#include "os_actions/bluetooth/bluez.hpp"
#include "os_actions/display/display.hpp"
#include "os_actions/network/network.hpp"

namespace mirn::os_actions {

// No range check happens here: percent and maximum reach display::set_brightness as given. The
// display backends shown refuse a non-finite or non-positive maximum and a percent outside 0 to
// maximum.
std::expected<void, Error> RealDispatcher::set_brightness(float percent, float maximum) {
    return display::set_brightness(percent, maximum);
}

std::expected<void, Error> RealDispatcher::set_volume(float percent) {
    return audio::set_volume(percent);
}

std::expected<void, Error> RealDispatcher::set_wifi(bool enabled) {
    return network::set_wifi(enabled);
}

std::expected<void, Error> RealDispatcher::set_bluetooth(bool enabled) {
    // Switching Bluetooth on or off maps to bluez's set_powered, not to a function named after the
    // method.
    return bluez::set_powered(enabled);
}

std::expected<void, Error> RealDispatcher::connect_bluetooth(const std::string& path) {
    return bluez::connect(path);
}

std::expected<void, Error> RealDispatcher::disconnect_bluetooth(const std::string& path) {
    return bluez::disconnect(path);
}

std::expected<void, Error> RealDispatcher::set_wired(bool enabled) {
    return network::set_wired(enabled);
}

std::expected<void, Error> RealDispatcher::set_airplane_mode(bool enabled) {
    return network::set_airplane_mode(enabled);
}

std::expected<void, Error> RealDispatcher::set_hotspot(bool enabled) {
    return network::set_hotspot(enabled);
}

std::expected<void, Error> RealDispatcher::set_mobile_broadband(bool enabled) {
    return network::set_mobile_broadband(enabled);
}

std::expected<void, Error> RealDispatcher::set_vpn_connection(const std::string& name,
                                                              bool enabled) {
    return network::set_vpn_connection(name, enabled);
}

std::expected<void, Error> RealDispatcher::connect_wifi(
    const std::string& ssid, const std::optional<mirn::secret::SecretString>& passphrase) {
    return network::connect_wifi(ssid, passphrase);
}

std::expected<void, Error> RealDispatcher::set_power_profile(power::PowerProfile profile) {
    return power::set_power_profile(profile);
}

std::expected<void, Error> RealDispatcher::toggle_mute() { return audio::toggle_mute(); }

std::expected<void, Error> RealDispatcher::set_mute(bool muted) { return audio::set_mute(muted); }

}  // namespace mirn::os_actions
