#pragma once

// Joins as a real NetworkManager makes them, on the dbusmock template that activates every
// profile at once: an activation of a saved profile is "activating" first and decides after a
// while, as association, the handshake and the address lease take their time; a failure is
// announced with the device's reason (the device goes "failed") and the active connection's,
// and the active connection then goes away. The profile's password, as a client reads it back
// with GetSecrets, is what it holds. A network joined anew is saved as a profile holding the
// settings given (its password too) and joins by the same rules.
//
//   MockedJoins joins;
//   joins.delay_ms = 7000;  // slower than one call may wait
//   mock_joins(bus, joins);

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/mock_system_bus.hpp"

namespace mirn::testing {

struct MockedJoins {
    // How long an activation stays "activating" before it is decided.
    int delay_ms = 300;
    // Empty: every activation joins unless `device_reason` is set. Else only a profile whose
    // password is one of these joins, and the others fail for want of secrets.
    std::vector<std::string> passwords;
    // NMDeviceStateReason of every failure (7: no secrets, 11: supplicant timeout, 17: DHCP).
    std::uint32_t device_reason = 0;
    // NMActiveConnectionStateReason announced with it (9: no secrets).
    std::uint32_t connection_reason = 0;
};

// The code of an activation of the profile at args[0] on the device args[1], answered in `ret`.
inline std::string mocked_joins_code(const MockedJoins& joins) {
    std::string accepted = "[";
    for (const std::string& password : joins.passwords) {
        accepted += "'" + password + "',";
    }
    accepted += "]";
    const std::uint32_t device_reason = joins.device_reason != 0 ? joins.device_reason : 7;
    const std::uint32_t connection_reason =
        joins.connection_reason != 0 ? joins.connection_reason : (device_reason == 7 ? 9 : 0);
    const std::string delay = std::to_string(joins.delay_ms);
    return "import dbus, dbusmock\n"
           "from gi.repository import GLib\n"
           "g = globals()\n"
           "g['mirn_joins'] = g.get('mirn_joins', 0) + 1\n"
           "conn = dbusmock.get_object(args[0])\n"
           "psk = str(conn.settings.get('802-11-wireless-security', {}).get('psk', ''))\n"
           "accepted = " + accepted + "\n"
           "ok = (psk in accepted) if accepted else " +
           (joins.device_reason == 0 ? "True" : "False") + "\n"
           "ac = self.AddActiveConnection([args[1]], args[0], args[2], 'join%d' % "
           "g['mirn_joins'], dbus.UInt32(1))\n"
           "A = 'org.freedesktop.NetworkManager.Connection.Active'\n"
           "D = 'org.freedesktop.NetworkManager.Device'\n"
           "acobj = dbusmock.get_object(ac)\n"
           "dev = dbusmock.get_object(args[1])\n"
           "if ok:\n"
           "    GLib.timeout_add(" + delay + ", lambda acobj=acobj, A=A: (acobj.Set(A, 'State', "
           "dbus.UInt32(2)), acobj.EmitSignal(A, 'StateChanged', 'uu', [dbus.UInt32(2), "
           "dbus.UInt32(1)]), False)[-1])\n"
           "else:\n"
           "    GLib.timeout_add(" + delay + ", lambda s=self, a=args, ac=ac, acobj=acobj, dev=dev, "
           "A=A, D=D: (dev.EmitSignal(D, 'StateChanged', 'uuu', [dbus.UInt32(120), "
           "dbus.UInt32(50), dbus.UInt32(" + std::to_string(device_reason) + ")]), "
           "acobj.Set(A, 'State', dbus.UInt32(4)), acobj.EmitSignal(A, 'StateChanged', 'uu', "
           "[dbus.UInt32(4), dbus.UInt32(" + std::to_string(connection_reason) + ")]), "
           "s.RemoveActiveConnection(a[1], ac), False)[-1])\n"
           "ret = ac\n";
}

// Every ActivateConnection and AddAndActivateConnection of the NetworkManager mock on `bus`
// goes as `joins` says.
inline void mock_joins(const MockSystemBus& bus, const MockedJoins& joins) {
    bus.mock_call("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                  "AddMethod", std::string("org.freedesktop.NetworkManager"),
                  std::string("ActivateConnection"), std::string("ooo"), std::string("o"),
                  mocked_joins_code(joins));
    bus.mock_call("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                  "AddMethod", std::string("org.freedesktop.NetworkManager"),
                  std::string("AddAndActivateConnection"), std::string("a{sa{sv}}oo"),
                  std::string("oo"),
                  "saved = self.SettingsAddConnection(args[0])\n"
                  "args = [saved, args[1], args[2]]\n" +
                      mocked_joins_code(joins) + "ret = (saved, ret)\n");
}

// The profile at `path` gives back the password it holds, as NetworkManager's GetSecrets does,
// and can have its secrets cleared.
inline void mock_profile_secrets(const MockSystemBus& bus, const std::string& path) {
    const std::string connection = "org.freedesktop.NetworkManager.Settings.Connection";
    bus.mock_call("org.freedesktop.NetworkManager", path, "AddMethod", connection,
                  std::string("GetSecrets"), std::string("s"), std::string("a{sa{sv}}"),
                  std::string("w = self.settings.get('802-11-wireless-security', {})\n"
                              "ret = {'802-11-wireless-security': {'psk': w['psk']}} "
                              "if 'psk' in w else {}\n"));
    bus.mock_call("org.freedesktop.NetworkManager", path, "AddMethod", connection,
                  std::string("ClearSecrets"), std::string(""), std::string(""),
                  std::string("self.settings.get('802-11-wireless-security', {}).pop('psk', None)\n"));
}

using NmSettings = std::map<std::string, std::map<std::string, sdbus::Variant>>;

// Gives the saved Wi-Fi profile at `path` (named `name`) the password `password`.
inline void set_profile_password(const MockSystemBus& bus, const std::string& path,
                                 const std::string& name, const std::string& password) {
    bus.proxy("org.freedesktop.NetworkManager", path)
        ->callMethod("Update")
        .onInterface("org.freedesktop.NetworkManager.Settings.Connection")
        .withArguments(NmSettings{{"connection", {{"id", sdbus::Variant(name)}}},
                                  {"802-11-wireless-security", {{"psk", sdbus::Variant(password)}}}});
}

// The password the profile at `path` keeps, as a client reads it back (mock_profile_secrets).
inline std::string profile_password(const MockSystemBus& bus, const std::string& path) {
    NmSettings secrets;
    bus.proxy("org.freedesktop.NetworkManager", path)
        ->callMethod("GetSecrets")
        .onInterface("org.freedesktop.NetworkManager.Settings.Connection")
        .withArguments(std::string("802-11-wireless-security"))
        .storeResultsTo(secrets);
    return secrets["802-11-wireless-security"]["psk"].get<std::string>();
}

// The settings of the saved profile called `name` on the NetworkManager mock on `bus`; empty
// when it has none by that name.
inline NmSettings profile_named(const MockSystemBus& bus, const std::string& name) {
    std::vector<sdbus::ObjectPath> paths;
    bus.proxy("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager/Settings")
        ->callMethod("ListConnections")
        .onInterface("org.freedesktop.NetworkManager.Settings")
        .storeResultsTo(paths);
    for (const sdbus::ObjectPath& path : paths) {
        NmSettings settings;
        bus.proxy("org.freedesktop.NetworkManager", path)
            ->callMethod("GetSettings")
            .onInterface("org.freedesktop.NetworkManager.Settings.Connection")
            .storeResultsTo(settings);
        auto& connection = settings["connection"];
        if (connection.contains("id") && connection["id"].get<std::string>() == name) {
            return settings;
        }
    }
    return {};
}

}  // namespace mirn::testing
