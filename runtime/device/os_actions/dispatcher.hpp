/*
 * Dispatcher is the abstract set of device changes, one pure virtual method per change. Each
 * returns an empty std::expected on success, or an Error whose kind a caller can branch on.
 * RealDispatcher implements it by sending each call to the device operations, and a test supplies
 * its own subclass instead. Callers hold a Dispatcher reference or pointer, so the choice between
 * the two is made only where the object is created.
 */
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "os_actions/error.hpp"
#include "os_actions/power/power.hpp"
#include "secret/secret_string.hpp"

namespace mirn::os_actions {

// The live changes panes apply, behind one replaceable interface so a test can stand in for the
// device. Every call is synchronous.
class Dispatcher {
  public:
    // Virtual so that a RealDispatcher or a test's subclass can be destroyed through a Dispatcher
    // pointer and still run its own destructor.
    virtual ~Dispatcher() = default;

    // `percent` of `maximum`.
    virtual std::expected<void, Error> set_brightness(float percent, float maximum) = 0;
    // Output volume, 0 to 100.
    virtual std::expected<void, Error> set_volume(float percent) = 0;
    virtual std::expected<void, Error> set_wifi(bool enabled) = 0;
    virtual std::expected<void, Error> set_bluetooth(bool enabled) = 0;
    // The same form of path identifies the device for disconnect_bluetooth, and RealDispatcher
    // hands it to bluez unchanged.
    virtual std::expected<void, Error> connect_bluetooth(const std::string& path) = 0;
    virtual std::expected<void, Error> disconnect_bluetooth(const std::string& path) = 0;
    virtual std::expected<void, Error> set_wired(bool enabled) = 0;
    virtual std::expected<void, Error> set_airplane_mode(bool enabled) = 0;
    virtual std::expected<void, Error> set_hotspot(bool enabled) = 0;
    virtual std::expected<void, Error> set_mobile_broadband(bool enabled) = 0;
    virtual std::expected<void, Error> set_vpn_connection(const std::string& name,
                                                          bool enabled) = 0;
    // The passphrase is optional, and when present it travels through this interface and
    // RealDispatcher as a SecretString rather than a plain std::string.
    virtual std::expected<void, Error> connect_wifi(
        const std::string& ssid, const std::optional<mirn::secret::SecretString>& passphrase) = 0;
    virtual std::expected<void, Error> set_power_profile(power::PowerProfile profile) = 0;
    virtual std::expected<void, Error> toggle_mute() = 0;
    virtual std::expected<void, Error> set_mute(bool muted) = 0;
};

// The device's own dispatcher: each call goes to the operation of the same name. It holds no
// state, so separate instances behave alike.
class RealDispatcher final : public Dispatcher {
  public:
    // Being final, this class cannot be extended, so replacing behaviour means deriving from
    // Dispatcher, as a test does.
    std::expected<void, Error> set_brightness(float percent, float maximum) override;
    std::expected<void, Error> set_volume(float percent) override;
    std::expected<void, Error> set_wifi(bool enabled) override;
    std::expected<void, Error> set_bluetooth(bool enabled) override;
    std::expected<void, Error> connect_bluetooth(const std::string& path) override;
    std::expected<void, Error> disconnect_bluetooth(const std::string& path) override;
    std::expected<void, Error> set_wired(bool enabled) override;
    std::expected<void, Error> set_airplane_mode(bool enabled) override;
    std::expected<void, Error> set_hotspot(bool enabled) override;
    std::expected<void, Error> set_mobile_broadband(bool enabled) override;
    std::expected<void, Error> set_vpn_connection(const std::string& name, bool enabled) override;
    std::expected<void, Error> connect_wifi(
        const std::string& ssid,
        const std::optional<mirn::secret::SecretString>& passphrase) override;
    std::expected<void, Error> set_power_profile(power::PowerProfile profile) override;
    std::expected<void, Error> toggle_mute() override;
    std::expected<void, Error> set_mute(bool muted) override;
};

}  // namespace mirn::os_actions
