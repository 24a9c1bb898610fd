#pragma once

#include <memory>

#include "settings_store/hardware/display_config.hpp"
#include "settings_store/hardware/display_snapshot.hpp"

namespace settings_store::hardware {

// Where the display records come from: the simulated device, or a compositor. Called from any
// thread.
class DisplayBackend {
  public:
    virtual ~DisplayBackend() = default;
    virtual DisplayHardwareSnapshot snapshot() const = 0;
    virtual DisplayConfig config() const = 0;
};

// Makes `backend` the source of DisplayHardwareSnapshot::load and DisplayConfig::load; null
// restores the default, the simulated device (SimDisplayBackend).
void install_display_backend(std::shared_ptr<const DisplayBackend> backend);
std::shared_ptr<const DisplayBackend> installed_display_backend();

}  // namespace settings_store::hardware
