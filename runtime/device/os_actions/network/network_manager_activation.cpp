/*
 * Follows one NetworkManager activation over D-Bus until it is activated, fails, or
 * kActivationLimit runs out. The constructor subscribes, on the call's own connection, to
 * StateChanged signals from the device and from all active connections, and stores what it hears
 * in a shared Heard record. follow then alternates three steps: pumping the connection so the
 * handlers run, reading the active connection's State property, and sleeping kLookAgain.
 * failed_for_secrets and activation_failure read the resulting ActivationEnd: the first detects a
 * missing-password failure, the second turns the reason codes into a sentence for the person.
 */
#include "os_actions/network/network_manager_activation.hpp"

#include <map>
#include <string_view>
#include <thread>
#include <utility>

#include "os_actions/network/network_manager_bus.hpp"

namespace mirn::os_actions::network::nm {
namespace {

// NetworkManager's device state for a failed device. The device handler records a reason only on a
// change into this state.
constexpr std::uint32_t kDeviceFailed = 120;
// NMDeviceStateReason and NMActiveConnectionStateReason: the service asked for secrets and was
// given none that worked.
constexpr std::uint32_t kDeviceNoSecrets = 7;
constexpr std::uint32_t kConnectionNoSecrets = 9;
constexpr std::chrono::milliseconds kLookAgain{100};

// Builds a D-Bus match rule for the service's StateChanged signals on one interface. An empty path
// matches every object; the active-connection watch uses this because that object's path is not
// known until the activation is requested.
std::string signals_of(std::string_view interface, const std::string& path) {
    std::string rule = "type='signal',sender='" + std::string(kService) + "',interface='" +
                       std::string(interface) + "',member='StateChanged'";
    if (!path.empty()) rule += ",path='" + path + "'";
    return rule;
}

// The bus or the service went away (or stopped answering): the activation's fate cannot be read,
// and the operation fails naming the service rather than blaming the network.
bool service_gone(const sdbus::Error& error) {
    // A failed State read is rethrown only for these errors, so the operation fails naming the
    // service. Any other error just leaves the state unknown for this round.
    const std::string& name = error.getName();
    return name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           name == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
           name == "org.freedesktop.DBus.Error.Disconnected" ||
           name == "org.freedesktop.DBus.Error.NoReply" ||
           name == "org.freedesktop.DBus.Error.Timeout" ||
           name == "org.freedesktop.DBus.Error.TimedOut";
}

// Maps the device state reasons that have a message here. Any other code gives nullopt, which
// makes activation_failure try the connection reason next.
std::optional<std::string> device_reason_text(std::uint32_t reason) {
    switch (reason) {
        case 4:
            return "NetworkManager could not configure the Wi-Fi adapter for it";
        case 5:
            return "no IP address configuration could be obtained";
        case 6:
            return "the IP address configuration expired";
        case 8:
            return "the Wi-Fi supplicant was disconnected while joining";
        case 9:
            return "the Wi-Fi supplicant could not be configured for it";
        case 10:
            return "the Wi-Fi supplicant failed";
        case 11:
            return "the Wi-Fi supplicant timed out while joining";
        case 15:
            return "DHCP could not be started";
        case 16:
            return "DHCP failed with an error";
        case 17:
            return "DHCP failed: no address was obtained";
        case 36:
            return "the Wi-Fi adapter was removed";
        case 37:
            return "the computer went to sleep";
        case 38:
            return "its profile was removed";
        case 39:
            return "it was disconnected on request";
        case 53:
            return "the network was not found";
        case 60:
            return "another connection was started on the Wi-Fi adapter";
        case 64:
            return "its IP address is already used by another computer";
        default:
            return std::nullopt;
    }
}

// Maps active-connection state reasons in the same way, with nullopt for codes that have no
// message.
std::optional<std::string> connection_reason_text(std::uint32_t reason) {
    switch (reason) {
        case 2:
            return "it was disconnected on request";
        case 3:
            return "the Wi-Fi adapter disconnected";
        case 4:
            return "the service behind it stopped";
        case 5:
            return "its IP address configuration was invalid";
        case 6:
            return "the connection timed out";
        case 10:
            return "the sign-in failed";
        case 11:
            return "its profile was removed";
        case 12:
            return "a connection it depends on failed";
        case 13:
            return "the Wi-Fi adapter could not be set up";
        case 14:
            return "the Wi-Fi adapter was removed";
        default:
            return std::nullopt;
    }
}

}  // namespace

// What the call's connection heard; only the thread that follows the activation touches it (the
// messages are dispatched while it pumps the connection).
struct ActivationWatch::Heard {
    // Set only when the device enters the failed state, and never cleared afterwards.
    std::optional<std::uint32_t> device_failure;
    // State and reason last announced, by active connection.
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> active;
};

ActivationWatch::ActivationWatch(system_bus::ServiceCall& call, const std::string& device)
    : call_(call), heard_(std::make_shared<Heard>()) {
    if (device != kNoObject) {
        device_slot_ = call.connection().addMatch(
            signals_of(kDevice, device), [heard = heard_](sdbus::Message& message) {
                std::uint32_t now = 0;
                std::uint32_t before = 0;
                std::uint32_t reason = 0;
                try {
                    // A signal whose body does not decode as three integers is ignored, so a
                    // malformed message cannot end the wait.
                    message >> now >> before >> reason;
                } catch (const sdbus::Error&) {
                    return;
                }
                if (now == kDeviceFailed) heard->device_failure = reason;
            });
    }
    active_slot_ = call.connection().addMatch(
        signals_of(kActive, {}), [heard = heard_](sdbus::Message& message) {
            std::uint32_t state = 0;
            std::uint32_t reason = 0;
            try {
                message >> state >> reason;
            } catch (const sdbus::Error&) {
                return;
            }
            // Keyed by object path, keeping only the latest state and reason for each active
            // connection. follow looks up its own path, so signals from other activations are
            // harmless.
            heard->active[message.getPath()] = {state, reason};
        });
}

ActivationEnd ActivationWatch::follow(const std::string& active) {
    // Lifts the call's usual time limit, so the whole wait is bounded only by kActivationLimit
    // below.
    call_.wait_on_person();
    const auto pump = [&] {
        // Drains every queued message before returning. The signal handlers run inside this loop,
        // on this thread, which is why Heard needs no lock.
        while (call_.connection().processPendingRequest()) {
        }
    };
    const auto deadline = std::chrono::steady_clock::now() + kActivationLimit;
    for (;;) {
        pump();
        // The state is also read, for a service that announces nothing and to notice an
        // activation the service dropped.
        std::optional<std::uint32_t> state;
        try {
            state = call_.property<std::uint32_t>(active, kActive, "State");
        } catch (const sdbus::Error& error) {
            if (service_gone(error)) throw;
        }
        // Pumps again after the property read, so a signal that arrived during that round trip is
        // seen in this same round.
        pump();
        ActivationEnd end;
        if (auto heard = heard_->active.find(active); heard != heard_->active.end()) {
            // The polled property takes precedence. The last signalled state stands in only when
            // the read failed; for example, the object has vanished but a deactivated state was
            // heard.
            if (!state) state = heard->second.first;
            end.connection_reason = heard->second.second;
        }
        if (state == kActiveActivated) {
            end.activated = true;
            return end;
        }
        // No state at all, a state past activated (deactivating or deactivated in NetworkManager's
        // order), or a device failure ends the wait as a failure. The device reason is 0 when no
        // failure was heard.
        if (!state || *state > kActiveActivated || heard_->device_failure) {
            end.device_reason = heard_->device_failure.value_or(0);
            return end;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // Nothing the person was told failed may come up later.
            try {
                // Asks the manager to deactivate the activation, so that a join already reported
                // as timed out cannot finish afterwards.
                call_.object(kManagerPath)
                    .callMethod("DeactivateConnection")
                    .onInterface(kManager)
                    .withArguments(sdbus::ObjectPath(active));
            } catch (const sdbus::Error&) {
                // Gone by itself meanwhile.
            }
            end.timed_out = true;
            return end;
        }
        std::this_thread::sleep_for(kLookAgain);
    }
}

bool failed_for_secrets(const ActivationEnd& end) {
    // True only for a real failure, not success or timeout, where either reason is the no-secrets
    // code. For example, device_reason 7 with connection_reason 0 gives true.
    return !end.activated && !end.timed_out &&
           (end.device_reason == kDeviceNoSecrets || end.connection_reason == kConnectionNoSecrets);
}

std::string activation_failure(const std::string& name, const ActivationEnd& end) {
    // With kActivationLimit at 90, a timeout reads like "\"Home\" was still not connected after 90
    // seconds".
    if (end.timed_out) {
        return "\"" + name + "\" was still not connected after " +
               std::to_string(kActivationLimit.count()) + " seconds";
    }
    // The device's reason wins over the connection's. If neither code has a message, the text
    // names only the network.
    std::optional<std::string> why = device_reason_text(end.device_reason);
    if (!why) why = connection_reason_text(end.connection_reason);
    if (!why) return "could not connect to \"" + name + "\"";
    return "could not connect to \"" + name + "\": " + *why;
}

}  // namespace mirn::os_actions::network::nm
