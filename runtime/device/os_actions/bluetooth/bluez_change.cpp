#include <mutex>
#include <optional>

#include "os_actions/bluetooth/bluez_bus.hpp"
#include "os_actions/bluetooth/bluez_service.hpp"

// What the Bluetooth page changes, through BlueZ. Each change names the device by its object
// path; a path BlueZ no longer knows is refused before anything is asked of it.
namespace mirn::os_actions::bluez::system {
namespace {

using system_bus::ServiceCall;

std::unexpected<Error> refuse(ErrorKind kind, std::string text) {
    return std::unexpected(Error{kind, std::move(text)});
}

// BlueZ ties a discovery to the connection of the program that started it and ends it when
// that connection closes, so the connection that started ours stays open until it is stopped.
struct DiscoverySession {
    std::mutex lock;
    std::optional<ServiceCall> call;
    std::string adapter;
};

DiscoverySession& discovery_session() {
    static DiscoverySession session;
    return session;
}

// Runs `fn(call, device)` on the device BlueZ knows at `path`.
template <class F>
std::expected<void, Error> on_device(const std::string& path, F&& fn) {
    return daemon::with_bluez([&](ServiceCall& call) -> std::expected<void, Error> {
        auto device = daemon::device_at(call, path);
        if (!device) return std::unexpected(std::move(device.error()));
        return fn(call, *device);
    });
}

std::expected<void, Error> set_powered(bool enabled) {
    return daemon::with_bluez([&](ServiceCall& call) -> std::expected<void, Error> {
        auto adapter = daemon::first_adapter(call);
        if (!adapter) return std::unexpected(std::move(adapter.error()));
        call.set_property(adapter->path, daemon::kAdapter, "Powered", enabled);
        return {};
    });
}

std::expected<void, Error> start_scan() {
    DiscoverySession& session = discovery_session();
    std::lock_guard guard(session.lock);
    // A discovery this program holds already is replaced by the new one.
    session.call.reset();
    auto opened = ServiceCall::open(daemon::kService, daemon::kTitle);
    if (!opened) return std::unexpected(std::move(opened.error()));
    try {
        auto adapter = daemon::first_adapter(*opened);
        if (!adapter) return std::unexpected(std::move(adapter.error()));
        if (!adapter->powered) return refuse(ErrorKind::Unavailable, "Bluetooth is turned off");
        opened->object(adapter->path).callMethod("StartDiscovery").onInterface(daemon::kAdapter);
        session.adapter = adapter->path;
    } catch (const sdbus::Error& error) {
        return std::unexpected(daemon::failure(*opened, error));
    }
    // The session's call is kept until discovery stops, however long that is.
    opened->wait_on_person();
    session.call.emplace(std::move(*opened));
    return {};
}

std::expected<void, Error> stop_scan() {
    DiscoverySession& session = discovery_session();
    std::lock_guard guard(session.lock);
    if (session.call) {
        try {
            session.call->object(session.adapter)
                .callMethod("StopDiscovery")
                .onInterface(daemon::kAdapter);
        } catch (const sdbus::Error&) {
            // Ended already (the adapter went off, or BlueZ restarted): what the adapter says
            // now decides below.
        }
        session.call.reset();
    }
    return daemon::with_bluez([](ServiceCall& call) -> std::expected<void, Error> {
        auto adapter = daemon::first_adapter(call);
        if (!adapter) return std::unexpected(std::move(adapter.error()));
        if (adapter->discovering) {
            return refuse(ErrorKind::Conflict,
                          "another program is discovering devices; it has to stop discovery");
        }
        return {};
    });
}

std::expected<void, Error> cancel_pairing(const std::string& path) {
    return on_device(
        path, [](ServiceCall& call, const BluetoothDevice& device) -> std::expected<void, Error> {
            try {
                call.object(device.path).callMethod("CancelPairing").onInterface(daemon::kDevice);
            } catch (const sdbus::Error& error) {
                // BlueZ answers "does not exist" for a pairing, not the device.
                if (error.getName() == "org.bluez.Error.DoesNotExist") {
                    return refuse(ErrorKind::Conflict,
                                  "no pairing with " + device.name + " is in progress");
                }
                throw;
            }
            return {};
        });
}

std::expected<void, Error> connect(const std::string& path) {
    return on_device(
        path, [](ServiceCall& call, const BluetoothDevice& device) -> std::expected<void, Error> {
            if (!device.paired) return refuse(ErrorKind::Conflict, device.name + " is not paired");
            call.object(device.path).callMethod("Connect").onInterface(daemon::kDevice);
            return {};
        });
}

std::expected<void, Error> disconnect(const std::string& path) {
    return on_device(
        path, [](ServiceCall& call, const BluetoothDevice& device) -> std::expected<void, Error> {
            // Not connected is what was asked for.
            if (!device.connected) return {};
            call.object(device.path).callMethod("Disconnect").onInterface(daemon::kDevice);
            return {};
        });
}

std::expected<void, Error> set_trusted(const std::string& path, bool trusted) {
    return on_device(
        path, [&](ServiceCall& call, const BluetoothDevice& device) -> std::expected<void, Error> {
            call.set_property(device.path, daemon::kDevice, "Trusted", trusted);
            return {};
        });
}

std::expected<void, Error> set_alias(const std::string& path, const std::string& alias) {
    if (alias.size() > daemon::kMaxAliasBytes) {
        return refuse(ErrorKind::Invalid, "a Bluetooth name is at most 248 bytes");
    }
    // BlueZ gives a device its own name back for an empty alias, as this operation promises.
    return on_device(
        path, [&](ServiceCall& call, const BluetoothDevice& device) -> std::expected<void, Error> {
            call.set_property(device.path, daemon::kDevice, "Alias", alias);
            return {};
        });
}

std::expected<void, Error> forget(const std::string& path) {
    return on_device(
        path, [](ServiceCall& call, const BluetoothDevice& device) -> std::expected<void, Error> {
            // Removing the device object is how BlueZ drops its bond and keys.
            call.object(daemon::adapter_of(device.path))
                .callMethod("RemoveDevice")
                .onInterface(daemon::kAdapter)
                .withArguments(sdbus::ObjectPath(device.path));
            return {};
        });
}

}  // namespace

void fill_changes(Backend& slots) {
    slots.set_powered = set_powered;
    slots.start_scan = start_scan;
    slots.stop_scan = stop_scan;
    slots.connect = connect;
    slots.disconnect = disconnect;
    slots.cancel_pairing = cancel_pairing;
    slots.forget = forget;
    slots.set_alias = set_alias;
    slots.set_trusted = set_trusted;
}

}  // namespace mirn::os_actions::bluez::system
