#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The device sections of the preferences document. Field order is the order of the JSON
// members; the initialisers are the section defaults.
namespace settings {

enum class PowerAction : std::uint8_t { Suspend, Lock, Ignore };

struct AudioPrefs {
    bool event_sounds = true;
    bool chat_join = true;
    bool chat_leave = true;
    std::optional<std::string> output_device = std::nullopt;
    std::optional<std::string> input_device = std::nullopt;
    float balance = 0.5F;
    bool mono_output = false;

    friend bool operator==(const AudioPrefs&, const AudioPrefs&) = default;
};

struct DisplayPrefs {
    bool auto_brightness = false;
    bool night_light = false;
    std::uint32_t night_light_temperature = 3700;
    double scale = 1.0;

    friend bool operator==(const DisplayPrefs&, const DisplayPrefs&) = default;
};

struct InputPrefs {
    // The combined setting; the two below are derived from it when they are not stored.
    bool natural_scroll = false;
    std::optional<bool> touchpad_natural_scroll = true;
    std::optional<bool> mouse_natural_scroll = false;
    bool tap_to_click = true;
    double pointer_speed = 0.5;
    std::optional<double> touchpad_pointer_speed = std::nullopt;
    std::optional<double> mouse_pointer_speed = std::nullopt;
    double key_repeat = 0.5;
    std::optional<std::uint32_t> key_repeat_delay_ms = std::nullopt;
    std::optional<std::uint32_t> key_repeat_rate_hz = std::nullopt;
    std::string keyboard_layout = "us";
    bool tap_drag = true;
    bool disable_while_typing = true;
    bool middle_emulation = true;
    bool left_handed = false;
    // "adaptive" or "flat".
    std::string accel_profile = "adaptive";
    bool touchpad_gestures = true;
    std::optional<std::string> compose_key = std::nullopt;
    std::vector<std::string> keyboard_layouts = {"us"};
    // The output that pen and tablet input is mapped to.
    std::optional<std::string> pen_output = std::nullopt;

    friend bool operator==(const InputPrefs&, const InputPrefs&) = default;
};

struct PowerPrefs {
    bool auto_suspend = true;
    std::uint32_t suspend_minutes = 15;
    std::uint32_t saver_suspend_minutes = 10;
    std::uint32_t balanced_suspend_minutes = 15;
    std::uint32_t performance_suspend_minutes = 30;
    std::uint32_t blank_minutes = 10;
    std::uint32_t lock_minutes = 5;
    PowerAction lid_close_action = PowerAction::Suspend;
    PowerAction power_key_action = PowerAction::Suspend;
    std::uint32_t low_battery_percent = 15;
    std::uint32_t critical_battery_percent = 5;
    PowerAction critical_action = PowerAction::Suspend;

    friend bool operator==(const PowerPrefs&, const PowerPrefs&) = default;
};

struct UpdatePrefs {
    bool auto_ = true;  // the member "auto"
    std::string channel = "Stable";
    // When updates were last checked, as display text.
    std::string last_checked = "Never";

    friend bool operator==(const UpdatePrefs&, const UpdatePrefs&) = default;
};

}  // namespace settings
