/*
 * Runs Bluetooth adapter and device operations on the "bluetooth" section of the simulated device
 * document. Reads go through read_device; changes go through change_device, which saves only when
 * the callback returns a value. A device is visible only while it is paired or discovered.
 * with_device finds one by path, rejects unknown or hidden ones as NotFound and, for operations
 * that need the radio, rejects a powered-off adapter. Scanning marks in-range devices as
 * discovered, and stopping clears that mark on unpaired ones.
 */
#include "os_actions/bluez.hpp"

#include <algorithm>

#include "os_actions/device_access.hpp"

namespace os_actions::bluez {
namespace {

using detail::change_device;
using detail::fail;
using detail::find_by;
using detail::Json;
using detail::optional_number;

// The limit counts bytes, not characters.
constexpr std::size_t max_alias_bytes = 248;

std::string name_of(const Json& device) { return device.at("name").get<std::string>(); }

std::unexpected<Error> unknown(const std::string& path) {
    return fail(ErrorKind::NotFound, "Bluetooth device " + path + " is not known");
}

std::unexpected<Error> powered_off() {
    return fail(ErrorKind::Unavailable, "Bluetooth is turned off");
}

// Runs `fn(bluetooth section, device) -> expected<T>` on the device at `path`.
template <class F>
auto with_device(const std::string& path, bool needs_power, F&& fn) {
    // The lookup and checks run inside the same change as fn. An error from any of them returns no
    // value, so the document is not saved.
    return change_device([&](Json& doc) -> std::invoke_result_t<F, Json&, Json&> {
        Json& bt = doc.at("bluetooth");
        Json* device = find_by(bt.at("devices"), "path", path);
        // A device that is neither paired nor discovered is treated as absent.
        if (device == nullptr ||
            (!device->at("paired").get<bool>() && !device->at("discovered").get<bool>())) {
            return unknown(path);
        }
        if (needs_power && !bt.at("powered").get<bool>()) return powered_off();
        return fn(bt, *device);
    });
}

}  // namespace

std::expected<std::vector<BluetoothDevice>, Error> devices() {
    return detail::read_device(
        [](const Json& doc) -> std::expected<std::vector<BluetoothDevice>, Error> {
            std::vector<BluetoothDevice> list;
            for (const Json& d : doc.at("bluetooth").at("devices")) {
                // Same visibility rule as with_device: hidden devices are left out of the list.
                if (!d.at("paired").get<bool>() && !d.at("discovered").get<bool>()) continue;
                list.push_back(BluetoothDevice{
                    d.at("path").get<std::string>(), d.at("address").get<std::string>(), name_of(d),
                    d.at("icon").get<std::string>(), optional_number<std::int16_t>(d, "rssi"),
                    optional_number<std::uint8_t>(d, "battery"), d.at("paired").get<bool>(),
                    d.at("trusted").get<bool>(), d.at("connected").get<bool>()});
            }
            return list;
        });
}

std::expected<bool, Error> is_powered() {
    return detail::read_device([](const Json& doc) -> std::expected<bool, Error> {
        return doc.at("bluetooth").at("powered").get<bool>();
    });
}

std::expected<bool, Error> is_scanning() {
    return detail::read_device([](const Json& doc) -> std::expected<bool, Error> {
        return doc.at("bluetooth").at("discovering").get<bool>();
    });
}

std::expected<void, Error> set_powered(bool enabled) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& bt = doc.at("bluetooth");
        bt["powered"] = enabled;
        // Turning power off also ends discovery and drops every connection. Turning it on restores
        // neither.
        if (!enabled) {
            bt["discovering"] = false;
            for (Json& d : bt.at("devices")) d["connected"] = false;
        }
        return {};
    });
}

std::expected<void, Error> start_scan() {
    return change_device([](Json& doc) -> std::expected<void, Error> {
        Json& bt = doc.at("bluetooth");
        if (!bt.at("powered").get<bool>()) return powered_off();
        bt["discovering"] = true;
        for (Json& d : bt.at("devices")) {
            // Only devices marked in_range become discovered; the others stay hidden.
            if (d.at("in_range").get<bool>()) d["discovered"] = true;
        }
        return {};
    });
}

std::expected<void, Error> stop_scan() {
    return change_device([](Json& doc) -> std::expected<void, Error> {
        Json& bt = doc.at("bluetooth");
        bt["discovering"] = false;
        // Devices seen only by discovery are dropped once it stops, as the adapter does.
        for (Json& d : bt.at("devices")) {
            if (!d.at("paired").get<bool>()) d["discovered"] = false;
        }
        return {};
    });
}

std::expected<std::optional<std::string>, Error> pair(const std::string& path) {
    return with_device(
        path, true, [](Json&, Json& d) -> std::expected<std::optional<std::string>, Error> {
            // An already paired device gives Conflict; a device out of range gives Failed.
            if (d.at("paired").get<bool>()) {
                return fail(ErrorKind::Conflict, name_of(d) + " is already paired");
            }
            if (!d.at("in_range").get<bool>()) {
                return fail(ErrorKind::Failed, name_of(d) + " did not respond to pairing");
            }
            // Pairing stands even when the connection then fails. The message comes back as a
            // value, not an error, so the paired flag is saved. A device without a "connectable"
            // field counts as connectable.
            d["paired"] = true;
            if (!d.value("connectable", true)) {
                return std::optional<std::string>(name_of(d) +
                                                  " paired but did not accept a connection");
            }
            // An empty optional means the device paired and connected.
            d["connected"] = true;
            return std::optional<std::string>{};
        });
}

std::expected<void, Error> cancel_pairing(const std::string& path) {
    return with_device(path, false, [](Json&, Json& d) -> std::expected<void, Error> {
        // Once the device is found this always gives Conflict; an unknown path still gives
        // NotFound from with_device.
        return fail(ErrorKind::Conflict, "no pairing with " + name_of(d) + " is in progress");
    });
}

std::expected<void, Error> connect(const std::string& path) {
    return with_device(path, true, [](Json&, Json& d) -> std::expected<void, Error> {
        if (!d.at("paired").get<bool>()) {
            return fail(ErrorKind::Conflict, name_of(d) + " is not paired");
        }
        // A device that refuses connections is reported as out of range too.
        if (!d.at("in_range").get<bool>() || !d.value("connectable", true)) {
            return fail(ErrorKind::Failed, name_of(d) + " is out of range");
        }
        d["connected"] = true;
        return {};
    });
}

std::expected<void, Error> disconnect(const std::string& path) {
    // Power is not required, so this also works while the adapter is off.
    return with_device(path, false, [](Json&, Json& d) -> std::expected<void, Error> {
        d["connected"] = false;
        return {};
    });
}

std::expected<void, Error> set_trusted(const std::string& path, bool trusted) {
    return with_device(path, false, [&](Json&, Json& d) -> std::expected<void, Error> {
        d["trusted"] = trusted;
        return {};
    });
}

std::expected<void, Error> set_alias(const std::string& path, const std::string& alias) {
    // The length is checked before the document is opened.
    if (alias.size() > max_alias_bytes) {
        return fail(ErrorKind::Invalid, "a Bluetooth name is at most 248 bytes");
    }
    return with_device(path, false, [&](Json&, Json& d) -> std::expected<void, Error> {
        // The first rename stores the device's own name in remote_name, and an empty alias
        // restores that name.
        if (!d.contains("remote_name")) d["remote_name"] = d.at("name");
        d["name"] = alias.empty() ? d.at("remote_name") : Json(alias);
        return {};
    });
}

std::expected<void, Error> forget(const std::string& path) {
    return with_device(path, false, [&](Json& bt, Json& d) -> std::expected<void, Error> {
        d["paired"] = false;
        d["trusted"] = false;
        d["connected"] = false;
        // A forgotten device stays listed only while a scan is running and it is in range;
        // otherwise it disappears from devices().
        d["discovered"] = bt.at("discovering").get<bool>() && d.at("in_range").get<bool>();
        return {};
    });
}

}  // namespace os_actions::bluez
