#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirn::settings_store::hardware {

// The input configuration handed to the compositor: pointer, keyboard repeat and the keyboard
// input sources.
struct RichInputConfig {
    bool natural_scroll = false;
    std::optional<bool> touchpad_natural_scroll = true;
    std::optional<bool> mouse_natural_scroll = false;
    bool tap_to_click = true;
    bool tap_drag = true;
    bool disable_while_typing = true;
    bool middle_emulation = true;
    bool left_handed = false;
    bool touchpad_gestures = true;
    double pointer_speed = 0.5;
    std::optional<double> touchpad_pointer_speed = std::nullopt;
    std::optional<double> mouse_pointer_speed = std::nullopt;
    bool pointer_acceleration = true;
    double key_repeat = 0.5;
    std::optional<std::uint32_t> key_repeat_delay_ms = std::nullopt;
    std::optional<std::uint32_t> key_repeat_rate_hz = std::nullopt;
    std::optional<std::string> compose_key = std::nullopt;
    // Input-source identifiers (see KeyboardInputSource): the active one and all in use, in order.
    std::string active_source = "us";
    std::vector<std::string> sources = {"us"};

    // Brings the sources to canonical identifiers: unparsable entries and repeats dropped (the
    // first kept), the active source always among them (placed first when it was missing), and
    // "us" when nothing usable remains. An unparsable active source gives way to the first one.
    void normalise_sources();
};

}  // namespace mirn::settings_store::hardware
