#include <chrono>
#include <memory>
#include <mutex>

#include "os_actions/bluetooth/bluez_agent.hpp"
#include "os_actions/bluetooth/bluez_bus.hpp"
#include "os_actions/bluetooth/bluez_service.hpp"

// Pairing through BlueZ, with this program's own agent answering BlueZ's questions for the
// length of the pairing (see bluez_agent.hpp).
namespace mirn::os_actions::bluez::system {
namespace {

using system_bus::ServiceCall;

// Pairing the device itself takes part in, so it gets longer than a plain call.
constexpr std::chrono::seconds kPairingLimit{30};

// Pairs with the agent registered for the call's connection; a refusal of the agent's is the
// failure's text.
std::expected<void, Error> pair_with_agent(ServiceCall& call, const BluetoothDevice& device) {
    // The person confirms the pairing on the device, and the device takes its time.
    call.wait_on_person();
    daemon::PairingAgent agent(call.connection());
    sdbus::IProxy& manager = call.object(daemon::kManagerPath);
    manager.callMethod("RegisterAgent")
        .onInterface(daemon::kAgentManager)
        .withArguments(sdbus::ObjectPath(daemon::kAgentPath),
                       std::string(daemon::kAgentCapability));
    std::expected<void, Error> paired;
    try {
        call.object(device.path)
            .callMethod("Pair")
            .onInterface(daemon::kDevice)
            .withTimeout(kPairingLimit);
    } catch (const sdbus::Error& error) {
        if (auto why = agent.refusal()) {
            paired = std::unexpected(Error{ErrorKind::Failed, *why});
        } else {
            paired = std::unexpected(daemon::failure(call, error));
        }
    }
    try {
        manager.callMethod("UnregisterAgent")
            .onInterface(daemon::kAgentManager)
            .withArguments(sdbus::ObjectPath(daemon::kAgentPath));
    } catch (const sdbus::Error&) {
        // BlueZ drops the agent with the connection anyway.
    }
    return paired;
}

std::expected<std::optional<std::string>, Error> pair(const std::string& path) {
    return daemon::with_bluez([&](ServiceCall& call)
                                  -> std::expected<std::optional<std::string>, Error> {
        auto device = daemon::device_at(call, path);
        if (!device) return std::unexpected(std::move(device.error()));
        if (device->paired) {
            return std::unexpected(Error{ErrorKind::Conflict, device->name + " is already paired"});
        }
        if (auto paired = pair_with_agent(call, *device); !paired) {
            return std::unexpected(std::move(paired.error()));
        }
        // BlueZ often connects while it pairs; otherwise connecting is a step of its own,
        // whose failure leaves the device paired.
        auto now = daemon::device_at(call, path);
        if (now && now->connected) return std::optional<std::string>{};
        try {
            call.object(path).callMethod("Connect").onInterface(daemon::kDevice);
        } catch (const sdbus::Error& error) {
            return std::optional<std::string>(daemon::failure(call, error).message);
        }
        return std::optional<std::string>{};
    });
}

}  // namespace

void fill_pairing(Backend& slots) { slots.pair = pair; }

}  // namespace mirn::os_actions::bluez::system
