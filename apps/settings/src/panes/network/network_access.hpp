#pragma once

// What the Network pane's operation checks ask of the device: whether a wired device exists.
// live_network_access() binds it; tests may stand in.

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace settings {

struct NetworkAccess {
    // True when a wired device exists; the layer's error text otherwise. Asks NetworkManager:
    // only on a worker.
    std::function<std::expected<bool, std::string>()> wired_present;
    // The same, answered from the last reading without asking; null before the first reading.
    std::function<std::shared_ptr<const NetworkAccess>()> latest;
};

NetworkAccess live_network_access();

}  // namespace settings
