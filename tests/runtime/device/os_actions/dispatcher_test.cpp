/*
 * Checks RealDispatcher, used through a Dispatcher reference. Each slot must reach its operation
 * and leave the change in the saved document, and errors must arrive exactly as the operations
 * give them. The table cases share one device state and run in order, so some cases depend on
 * earlier ones. Examples are Bluetooth being powered back on before a connect, and Wi-Fi being
 * re-enabled before the VPN and hotspot changes.
 */
#include "os_actions/dispatcher.hpp"

#include <functional>

#include "device_fixture.hpp"
#include "os_actions/audio/audio.hpp"
#include "os_actions/network/network.hpp"

namespace {

using mirn::secret::SecretString;
using os_actions_test::Json;

using DispatcherTest = os_actions_test::DeviceTest;

TEST_F(DispatcherTest, EverySlotChangesTheDevice) {
    mirn::os_actions::RealDispatcher real;
    // Calls go through the base reference, the way callers holding a Dispatcher make them.
    mirn::os_actions::Dispatcher& dispatcher = real;
    struct Case {
        const char* slot;
        std::function<std::expected<void, mirn::os_actions::Error>()> call;
        std::function<bool(const Json&)> changed;
    };
    // Order matters here: the disconnect case relies on the preceding connect, and the
    // airplane-mode and broadband cases come after all the network changes they would otherwise
    // block.
    const Case cases[] = {
        {"set_brightness", [&] { return dispatcher.set_brightness(25.0F, 100.0F); },
         [](const Json& d) { return d.at("display").at("outputs")[0].at("brightness") == 0.25; }},
        {"set_volume", [&] { return dispatcher.set_volume(70.0F); },
         [](const Json& d) {
             // 70 percent is stored as 0.7; a tolerance is used because the float argument does
             // not convert to exactly 0.7 as a double.
             return std::abs(d.at("audio").at("sinks")[0].at("volume").get<double>() - 0.7) < 1e-6;
         }},
        {"set_wifi", [&] { return dispatcher.set_wifi(false); },
         [](const Json& d) { return d.at("network").at("wifi_enabled") == false; }},
        {"set_bluetooth", [&] { return dispatcher.set_bluetooth(false); },
         [](const Json& d) { return d.at("bluetooth").at("powered") == false; }},
        {"connect_bluetooth",
         [&] {
             (void)dispatcher.set_bluetooth(true);
             // Power was switched off by the previous case, so it is turned back on first; that
             // call's result is deliberately ignored.
             return dispatcher.connect_bluetooth("/org/bluez/hci0/dev_F4_73_35_9A_10_C2");
         },
         [](const Json& d) { return d.at("bluetooth").at("devices")[1].at("connected") == true; }},
        {"disconnect_bluetooth",
         [&] { return dispatcher.disconnect_bluetooth("/org/bluez/hci0/dev_F4_73_35_9A_10_C2"); },
         [](const Json& d) { return d.at("bluetooth").at("devices")[1].at("connected") == false; }},
        {"set_wired", [&] { return dispatcher.set_wired(false); },
         [](const Json& d) { return d.at("network").at("wired").at("enabled") == false; }},
        {"set_wifi back on", [&] { return dispatcher.set_wifi(true); },
         [](const Json& d) { return d.at("network").at("wifi_enabled") == true; }},
        {"set_vpn_connection",
         [&] { return dispatcher.set_vpn_connection("Travel OpenVPN", true); },
         [](const Json& d) { return d.at("network").at("vpn")[1].at("active") == true; }},
        {"set_hotspot", [&] { return dispatcher.set_hotspot(true); },
         [](const Json& d) { return d.at("network").at("hotspot").at("active") == true; }},
        {"connect_wifi", [&] { return dispatcher.connect_wifi("Harbour Guest", std::nullopt); },
         [](const Json& d) { return d.at("network").at("hotspot").at("active") == false; }},
        {"set_airplane_mode", [&] { return dispatcher.set_airplane_mode(true); },
         [](const Json& d) { return d.at("network").at("airplane_mode") == true; }},
        {"set_mobile_broadband", [&] { return dispatcher.set_mobile_broadband(false); },
         [](const Json& d) { return d.at("network").at("mobile_broadband_enabled") == false; }},
        {"set_power_profile",
         [&] {
             // The enum is stored as the string "power-saver".
             return dispatcher.set_power_profile(mirn::os_actions::power::PowerProfile::PowerSaver);
         },
         [](const Json& d) { return d.at("power").at("profile") == "power-saver"; }},
        {"toggle_mute", [&] { return dispatcher.toggle_mute(); },
         [](const Json& d) { return d.at("audio").at("sinks")[0].at("muted") == true; }},
        {"set_mute", [&] { return dispatcher.set_mute(false); },
         [](const Json& d) { return d.at("audio").at("sinks")[0].at("muted") == false; }},
    };
    for (const Case& c : cases) {
        auto result = c.call();
        ASSERT_TRUE(result) << c.slot << ": " << result.error().text();
        // document() rereads the file, so each check sees what was persisted, not cached state.
        EXPECT_TRUE(c.changed(document())) << c.slot;
    }
}

TEST_F(DispatcherTest, ErrorsArriveAsTheOperationsGiveThem) {
    mirn::os_actions::RealDispatcher dispatcher;
    // Compared with the direct operation's text rather than a literal, so any wording the
    // operation uses passes through unchanged.
    EXPECT_EQ(dispatcher.set_vpn_connection("Home", true).error().text(),
              mirn::os_actions::network::set_vpn_connection("Home", true).error().text());
    EXPECT_EQ(dispatcher.connect_wifi("Nowhere", SecretString("password1")).error().text(),
              "Wi-Fi network \"Nowhere\" is not in range");
    EXPECT_EQ(dispatcher.connect_bluetooth("/org/bluez/hci0/dev_gone").error().text(),
              "Bluetooth device /org/bluez/hci0/dev_gone is not known");
    // 101 lies outside the accepted range of 0 to 100.
    EXPECT_EQ(dispatcher.set_volume(101.0F).error().text(),
              "output volume must be between 0 and 100 percent");

    // With no default sink, mute fails, and reading the volume reports the Unavailable kind.
    edit([](Json& doc) { doc.at("audio")["default_sink"] = nullptr; });
    EXPECT_EQ(dispatcher.set_mute(true).error().text(), "there is no audio output device");
    EXPECT_EQ(mirn::os_actions::audio::get_volume_state().error().kind,
              mirn::os_actions::ErrorKind::Unavailable);
}

}  // namespace
