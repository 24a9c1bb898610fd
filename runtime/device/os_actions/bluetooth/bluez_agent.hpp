#pragma once

// For the implementation files of os_actions only: the agent that answers BlueZ's questions
// while this program pairs a device. BlueZ asks the agent of the connection that asked to
// pair. The page has no place to type a PIN or passkey or to compare one, so every such
// question is refused and remembered, and the pairing fails with that text rather than being
// accepted unseen.

#include <sdbus-c++/sdbus-c++.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace mirn::os_actions::bluez::daemon {

inline constexpr const char* kAgentPath = "/io/mirn/settings/bluetooth_agent";
// Asks BlueZ for pairing without a PIN, passkey or comparison wherever the device allows it.
inline constexpr const char* kAgentCapability = "NoInputNoOutput";
inline constexpr const char* kAgentRejected = "org.bluez.Error.Rejected";

// Exports the agent on `connection` and serves it from that connection's own event loop
// until it is dropped.
class PairingAgent {
  public:
    explicit PairingAgent(sdbus::IConnection& connection);
    PairingAgent(const PairingAgent&) = delete;
    PairingAgent& operator=(const PairingAgent&) = delete;
    ~PairingAgent();

    // Why the agent refused, when it did: the first refusal of the pairing.
    std::optional<std::string> refusal() const;

  private:
    void record(const std::string& why);

    sdbus::IConnection& connection_;
    std::unique_ptr<sdbus::IObject> object_;
    mutable std::mutex lock_;
    std::optional<std::string> refusal_;
};

}  // namespace mirn::os_actions::bluez::daemon
