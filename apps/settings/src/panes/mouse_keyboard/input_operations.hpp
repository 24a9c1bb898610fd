#pragma once

// Input and keyboard-source operations: the executor carries them out on the preferences
// document, through the settings store's writer, rather than handing them to the page. Every failure, a refused value
// included, is an outcome, and nothing is saved then.

#include <span>
#include <string_view>

#include "operation_state/operation_state.hpp"
#include "panes/mouse_keyboard/input_access.hpp"
#include "panes/kit/pane_operation.hpp"
#include "payloads/payload.hpp"
#include "preferences/device_prefs.hpp"

namespace settings {

namespace executor_message {
inline constexpr std::string_view unit_interval = "input value must be between 0.0 and 1.0";
inline constexpr std::string_view unsupported_acceleration = "unsupported acceleration profile";
inline constexpr std::string_view unsupported_compose_key = "unsupported compose key";
inline constexpr std::string_view source_not_installed =
    "keyboard input source is no longer installed";
inline constexpr std::string_view source_not_active =
    "keyboard input source is not active on this device";
inline constexpr std::string_view source_already_active = "keyboard input source is already active";
inline constexpr std::string_view source_limit =
    "the maximum number of keyboard input sources is already active";
inline constexpr std::string_view source_cannot_move_up =
    "keyboard input source can no longer move up";
inline constexpr std::string_view source_cannot_move_down =
    "keyboard input source can no longer move down";
inline constexpr std::string_view source_cannot_remove =
    "keyboard input source can no longer be removed";
inline constexpr std::string_view persist_input = "could not persist input preferences: ";
inline constexpr std::string_view persist_sources = "could not persist keyboard input sources: ";
}  // namespace executor_message

// Changes `input` as the operation says, or answers the refusal.
DeviceLocalOutcome apply_input_change(const actions::InputOperation& operation, InputPrefs& input,
                                      const InputAccess& device);

// Loads the preferences document, applies the change and saves it.
DeviceLocalOutcome run_input_operation(const actions::InputOperation& operation,
                                       const InputAccess& device);

// Changes the keyboard sources in use as the operation says, or answers the refusal.
DeviceLocalOutcome apply_keyboard_source_change(const actions::KeyboardSourceOperation& operation,
                                                InputPrefs& input, const InputAccess& device);

// Loads the preferences document, normalises its sources, applies the change and saves it.
DeviceLocalOutcome run_keyboard_source_operation(const actions::KeyboardSourceOperation& operation,
                                                 const InputAccess& device);

// The Mouse & Keyboard pane's operation types, which the executor carries out itself.
std::span<const PaneOperation> mouse_keyboard_owned_operations();

}  // namespace settings
