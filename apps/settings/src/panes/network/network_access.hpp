#pragma once

// What the Network pane's operation checks ask of the device: whether a wired device exists.
// live_network_access() binds it; tests may stand in.

#include <expected>
#include <functional>
#include <string>

namespace settings {

struct NetworkAccess {
    // True when a wired device exists; the layer's error text otherwise.
    std::function<std::expected<bool, std::string>()> wired_present;
};

NetworkAccess live_network_access();

}  // namespace settings
