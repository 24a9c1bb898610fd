#pragma once

// The Displays pane's two jobs: the probe reads the brightness and whether an ambient-light
// sensor exists once; a brightness job carries out one brightness change, one at a time. Both
// run through the pane's job slots, off the UI thread.

#include <optional>
#include <string>
#include <variant>

#include "os_actions/dispatcher.hpp"

namespace settings::panes::displays {

struct BrightnessProbe {
    float brightness = 0.5F;
    bool has_ambient_light_sensor = false;
    // Why the brightness could not be read; `brightness` is then nobody's answer.
    std::optional<std::string> failure;
};

// A brightness change: `percent` of `maximum`.
struct BrightnessRequest {
    float percent = 0.0F;
    float maximum = 100.0F;
};

// The new fraction, or the error's text.
using BrightnessReply = std::variant<float, std::string>;

// Which jobs the pane may start; a test leaves one out to see the pane answer without it.
struct WorkerOptions {
    bool start_probe = true;
    bool start_brightness = true;
};

// Reads the device's brightness (half, with the failure, when it cannot be read) and its light
// sensor.
BrightnessProbe probe_brightness();

// Applies one change through the dispatcher.
BrightnessReply change_brightness(mirn::os_actions::Dispatcher& dispatcher,
                                  BrightnessRequest request);

}  // namespace settings::panes::displays
