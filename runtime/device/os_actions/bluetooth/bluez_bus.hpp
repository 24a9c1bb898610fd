#pragma once

// For the implementation files of os_actions only: BlueZ's objects as this program reads them.
// Every function runs inside one operation's ServiceCall and may throw the sdbus::Error that
// with_bluez turns into a failure naming the service.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os_actions/bluetooth/bluez.hpp"
#include "os_actions/system_bus.hpp"

namespace mirn::os_actions::bluez::daemon {

inline constexpr const char* kService = "org.bluez";
inline constexpr const char* kTitle = "BlueZ";
inline constexpr const char* kRootPath = "/";
inline constexpr const char* kManagerPath = "/org/bluez";
inline constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
inline constexpr const char* kAdapter = "org.bluez.Adapter1";
inline constexpr const char* kDevice = "org.bluez.Device1";
inline constexpr const char* kBattery = "org.bluez.Battery1";
inline constexpr const char* kAgentManager = "org.bluez.AgentManager1";
inline constexpr const char* kAgent = "org.bluez.Agent1";

// The longest name BlueZ keeps for a device, in bytes.
inline constexpr std::size_t kMaxAliasBytes = 248;

// Runs `fn(ServiceCall&)` against BlueZ (see system_bus::with_service); BlueZ's own refusals
// read as this program's texts where one fits.
template <class F>
auto with_bluez(F&& fn) -> std::invoke_result_t<F, system_bus::ServiceCall&>;

struct Adapter {
    std::string path;
    bool powered = false;
    bool discovering = false;
};

struct ManagedObjects {
    // Adapters in path order; the first is the one the page shows.
    std::vector<Adapter> adapters;
    // Every device of every adapter, in path order, with the adapter it belongs to.
    std::vector<std::pair<std::string, BluetoothDevice>> devices;
};

ManagedObjects managed_objects(system_bus::ServiceCall& call);

// The failure of a machine without a Bluetooth adapter.
Error no_adapter();

// The adapter the page shows; failure when the machine has none.
std::expected<Adapter, Error> first_adapter(system_bus::ServiceCall& call);

// The device at `path` as BlueZ knows it now; failure when it knows none there.
std::expected<BluetoothDevice, Error> device_at(system_bus::ServiceCall& call,
                                                const std::string& path);

// The adapter object a device belongs to (the path up to the device's own segment).
std::string adapter_of(const std::string& device_path);

// BlueZ's error names as texts a person reads; other errors as the bus failure.
Error failure(const system_bus::ServiceCall& call, const sdbus::Error& error);

template <class F>
auto with_bluez(F&& fn) -> std::invoke_result_t<F, system_bus::ServiceCall&> {
    return system_bus::with_service(
        kService, kTitle,
        [&](system_bus::ServiceCall& call) -> std::invoke_result_t<F, system_bus::ServiceCall&> {
            try {
                return fn(call);
            } catch (const sdbus::Error& error) {
                return std::unexpected(failure(call, error));
            }
        });
}

}  // namespace mirn::os_actions::bluez::daemon
