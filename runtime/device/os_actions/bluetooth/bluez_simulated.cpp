/*
 * Carries out each Bluetooth operation on the bluetooth section of the simulated device document
 * instead of a real adapter, and fill puts them into the backend table. Reads go through
 * read_section. Changes go through change_record, which reads the section as a Bluetooth record
 * and lets the operation edit it. The document is saved only when the operation returns a value,
 * so a refusal leaves the file as it was. Operations on one device share with_device, which finds
 * the device by path and checks that it is known and, where asked, that the adapter is powered.
 */
#include "os_actions/bluetooth/bluez_simulated.hpp"

#include <algorithm>

#include "bounded_text/bounded_text.hpp"
#include "os_actions/bluetooth/bluez_record.hpp"
#include "os_actions/device_access.hpp"

namespace mirn::os_actions::bluez::simulated {
namespace {

using detail::fail;
using stored::Bluetooth;
using stored::Device;

constexpr std::string_view kBluetoothSection = "bluetooth";
// The alias limit is counted in bytes, not characters; the refusal text in set_alias repeats the
// number.
constexpr std::size_t kMaxAliasBytes = 248;

std::unexpected<Error> unknown_device(const std::string& path) {
    return fail(ErrorKind::NotFound, "Bluetooth device " + path + " is not known");
}

std::unexpected<Error> simulated_powered_off() {
    return fail(ErrorKind::Unavailable, "Bluetooth is turned off");
}

// Runs `fn(bluetooth section, device) -> expected<T>` on the known device at `path`.
template <class F>
auto with_device(const std::string& path, bool needs_power, F&& fn) {
    using Result = std::invoke_result_t<F, Bluetooth&, Device&>;
    // The lookup and checks run inside change_record, so a refusal returns an error and nothing is
    // saved. An unknown path is checked before power, so a stale path is reported as not known
    // even with the adapter off.
    return detail::change_record<Bluetooth>(kBluetoothSection, [&](Bluetooth& bt) -> Result {
        // Matches the stored path exactly; if two entries share a path, the first one is used.
        const auto device = std::ranges::find(bt.devices, path, &Device::path);
        if (device == bt.devices.end() || !device->known()) return unknown_device(path);
        if (needs_power && !bt.powered) return simulated_powered_off();
        return fn(bt, *device);
    });
}

std::expected<std::vector<BluetoothDevice>, Error> devices() {
    return detail::read_section<Bluetooth>(
        kBluetoothSection,
        [](const Bluetooth& bt) -> std::expected<std::vector<BluetoothDevice>, Error> {
            // As many as BlueZ's reading keeps: the page says a list this long may have been
            // cut, which would be untrue of one read whole.
            std::vector<BluetoothDevice> list;
            for (const Device& d : bt.devices) {
                // The cap counts only devices added to the list, since devices that are not known
                // are skipped without counting.
                if (list.size() == bounded_text::kListLimit) break;
                if (!d.known()) continue;
                // Only the fields the page shows are copied; in_range, discovered, remote_name and
                // connectable stay in the document.
                list.push_back(BluetoothDevice{d.path, d.address, d.name, d.icon, d.rssi, d.battery,
                                               d.paired, d.trusted, d.connected});
            }
            return list;
        });
}

std::expected<bool, Error> is_powered() {
    return detail::read_section<Bluetooth>(
        kBluetoothSection,
        [](const Bluetooth& bt) -> std::expected<bool, Error> { return bt.powered; });
}

std::expected<bool, Error> is_scanning() {
    return detail::read_section<Bluetooth>(
        kBluetoothSection,
        [](const Bluetooth& bt) -> std::expected<bool, Error> { return bt.discovering; });
}

std::expected<void, Error> set_powered(bool enabled) {
    return detail::change_record<Bluetooth>(kBluetoothSection,
                                            [&](Bluetooth& bt) -> std::expected<void, Error> {
                                                bt.powered = enabled;
                                                // Turning power off also ends discovery and drops
                                                // every connection; turning it back on restores
                                                // neither.
                                                if (!enabled) {
                                                    bt.discovering = false;
                                                    for (Device& d : bt.devices) {
                                                        d.connected = false;
                                                    }
                                                }
                                                return {};
                                            });
}

std::expected<void, Error> start_scan() {
    return detail::change_record<Bluetooth>(kBluetoothSection,
                                            [](Bluetooth& bt) -> std::expected<void, Error> {
                                                if (!bt.powered) return simulated_powered_off();
                                                bt.discovering = true;
                                                // Discovery marks each device in range as
                                                // discovered, which makes it known to the other
                                                // operations; devices out of range stay hidden.
                                                for (Device& d : bt.devices) {
                                                    if (d.in_range) d.discovered = true;
                                                }
                                                return {};
                                            });
}

std::expected<void, Error> stop_scan() {
    return detail::change_record<Bluetooth>(kBluetoothSection,
                                            [](Bluetooth& bt) -> std::expected<void, Error> {
                                                bt.discovering = false;
                                                // Devices seen only by discovery are dropped once
                                                // it stops, as the adapter does.
                                                for (Device& d : bt.devices) {
                                                    if (!d.paired) d.discovered = false;
                                                }
                                                return {};
                                            });
}

std::expected<std::optional<std::string>, Error> pair(const std::string& path) {
    return with_device(
        path, true, [](Bluetooth&, Device& d) -> std::expected<std::optional<std::string>, Error> {
            // Already paired is checked before range, so a paired device that is out of range
            // still gets Conflict rather than Failed.
            if (d.paired) return fail(ErrorKind::Conflict, d.name + " is already paired");
            if (!d.in_range) return fail(ErrorKind::Failed, d.name + " did not respond to pairing");
            d.paired = true;
            // Pairing sticks even when the connection fails. That failure comes back as text
            // inside a value, not as an error, so change_record still saves paired as true.
            if (!d.accepts_connections()) {
                return std::optional<std::string>(d.name +
                                                  " paired but did not accept a connection");
            }
            d.connected = true;
            return std::optional<std::string>{};
        });
}

std::expected<void, Error> cancel_pairing(const std::string& path) {
    return with_device(path, false, [](Bluetooth&, Device& d) -> std::expected<void, Error> {
        // No pairing is ever in progress in the simulation. A known device always gets this
        // Conflict, and an unknown path gets NotFound from with_device.
        return fail(ErrorKind::Conflict, "no pairing with " + d.name + " is in progress");
    });
}

std::expected<void, Error> connect(const std::string& path) {
    return with_device(path, true, [](Bluetooth&, Device& d) -> std::expected<void, Error> {
        if (!d.paired) return fail(ErrorKind::Conflict, d.name + " is not paired");
        // A device whose connectable is false gets the same out-of-range text as one that is
        // really out of range.
        if (!d.in_range || !d.accepts_connections()) {
            return fail(ErrorKind::Failed, d.name + " is out of range");
        }
        d.connected = true;
        return {};
    });
}

std::expected<void, Error> disconnect(const std::string& path) {
    // Needs no power, and a device that is already disconnected succeeds, as in the system
    // backend.
    return with_device(path, false, [](Bluetooth&, Device& d) -> std::expected<void, Error> {
        d.connected = false;
        return {};
    });
}

std::expected<void, Error> set_trusted(const std::string& path, bool trusted) {
    return with_device(path, false, [&](Bluetooth&, Device& d) -> std::expected<void, Error> {
        d.trusted = trusted;
        return {};
    });
}

std::expected<void, Error> set_alias(const std::string& path, const std::string& alias) {
    // Checked before the document is opened, so an overlong alias fails even for an unknown path.
    if (alias.size() > kMaxAliasBytes) {
        return fail(ErrorKind::Invalid, "a Bluetooth name is at most 248 bytes");
    }
    return with_device(path, false, [&](Bluetooth&, Device& d) -> std::expected<void, Error> {
        // The first alias saves the current name as the device's own name, and an empty alias
        // brings it back. For example, with name "Buds", set_alias("Mine") stores remote_name
        // "Buds" and name "Mine"; set_alias("") then sets the name back to "Buds".
        if (!d.remote_name) d.remote_name = d.name;
        d.name = alias.empty() ? *d.remote_name : alias;
        return {};
    });
}

std::expected<void, Error> forget(const std::string& path) {
    return with_device(path, false, [&](Bluetooth& bt, Device& d) -> std::expected<void, Error> {
        d.paired = false;
        d.trusted = false;
        d.connected = false;
        // The bond is cleared, but discovered is worked out again from discovering and in_range,
        // so a device in range stays listed while discovery runs.
        d.discovered = bt.discovering && d.in_range;
        return {};
    });
}

}  // namespace

// Points the table's slots at the simulated operations; the system backend fills the same slots
// through fill_reads, fill_changes and fill_pairing.
void fill(Backend& slots) {
    slots.devices = devices;
    slots.is_powered = is_powered;
    slots.is_scanning = is_scanning;
    slots.set_powered = set_powered;
    slots.start_scan = start_scan;
    slots.stop_scan = stop_scan;
    slots.pair = pair;
    slots.cancel_pairing = cancel_pairing;
    slots.connect = connect;
    slots.disconnect = disconnect;
    slots.set_trusted = set_trusted;
    slots.set_alias = set_alias;
    slots.forget = forget;
}

}  // namespace mirn::os_actions::bluez::simulated
