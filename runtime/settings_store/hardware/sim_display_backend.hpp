#pragma once

#include "settings_store/hardware/display_backend.hpp"

namespace settings_store::hardware {

// The displays of the simulated device: each entry of "display.outputs" in its state document
// becomes one output, and "display.config" (connector -> entry) the configuration.
//
// An output entry holds "connector" (required) and, each optional: "name", "connected" (true),
// "built_in" (true for eDP, LVDS and DSI connectors), "modes" and "current_mode" (OutputMode
// objects), "color_profiles" ([{"id","name"}]), "hdr_available", "hdr_advertised", "hdr_note",
// "vrr_available", "vrr_advertised", "vrr_note" and "card". Members of the wrong type read as
// absent. A state document that cannot be read gives a snapshot without outputs and an empty
// configuration.
class SimDisplayBackend final : public DisplayBackend {
  public:
    DisplayHardwareSnapshot snapshot() const override;
    DisplayConfig config() const override;
};

}  // namespace settings_store::hardware
