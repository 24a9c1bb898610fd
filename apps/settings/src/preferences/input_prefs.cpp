/*
 * Normalises the keyboard sources of the input preferences by copying every field into the
 * settings store's RichInputConfig, calling its normalise_sources, and then moving back only the
 * active source and the source list.
 */
#include "preferences/input_prefs.hpp"

#include <utility>

#include "settings_store/hardware/input_config.hpp"

namespace settings {
namespace {

// Acceleration is reduced to a flag: any profile text other than "flat" turns it on.
mirn::settings_store::hardware::RichInputConfig to_input_config(const InputPrefs& prefs) {
    return {
        .natural_scroll = prefs.natural_scroll,
        .touchpad_natural_scroll = prefs.touchpad_natural_scroll,
        .mouse_natural_scroll = prefs.mouse_natural_scroll,
        .tap_to_click = prefs.tap_to_click,
        .tap_drag = prefs.tap_drag,
        .disable_while_typing = prefs.disable_while_typing,
        .middle_emulation = prefs.middle_emulation,
        .left_handed = prefs.left_handed,
        .touchpad_gestures = prefs.touchpad_gestures,
        .pointer_speed = prefs.pointer_speed,
        .touchpad_pointer_speed = prefs.touchpad_pointer_speed,
        .mouse_pointer_speed = prefs.mouse_pointer_speed,
        .pointer_acceleration = prefs.accel_profile != "flat",
        .key_repeat = prefs.key_repeat,
        .key_repeat_delay_ms = prefs.key_repeat_delay_ms,
        .key_repeat_rate_hz = prefs.key_repeat_rate_hz,
        .compose_key = prefs.compose_key,
        .active_source = prefs.keyboard_layout,
        .sources = prefs.keyboard_layouts,
    };
}

}  // namespace

void normalise_input_prefs(InputPrefs& prefs) {
    auto config = to_input_config(prefs);
    config.normalise_sources();
    // Only these two members are copied back, so the derived acceleration flag and every other
    // field of the config never reach `prefs`.
    prefs.keyboard_layout = std::move(config.active_source);
    prefs.keyboard_layouts = std::move(config.sources);
}

}  // namespace settings
