#pragma once

// Input and keyboard-source operations: the executor carries them out on the preferences
// document, through the settings store's writer, rather than handing them to the page. Every
// failure is the operation's outcome, a value no choice or range allows included (that one
// without waiting for the document's lock), and nothing is saved then.

#include <span>
#include <string_view>

#include "operation_state/operation_state.hpp"
#include "panes/mouse_keyboard/input_access.hpp"
#include "panes/kit/pane_operation.hpp"
#include "payloads/payload.hpp"
#include "preferences/device_prefs.hpp"

namespace settings {

namespace executor_message {
inline constexpr std::string_view kUnitInterval = "input value must be between 0.0 and 1.0";
inline constexpr std::string_view kUnsupportedAcceleration = "unsupported acceleration profile";
inline constexpr std::string_view kUnsupportedComposeKey = "unsupported compose key";
inline constexpr std::string_view kSourceNotInstalled =
    "keyboard input source is no longer installed";
inline constexpr std::string_view kSourceNotActive =
    "keyboard input source is not active on this device";
inline constexpr std::string_view kSourceAlreadyActive = "keyboard input source is already active";
inline constexpr std::string_view kSourceLimit =
    "the maximum number of keyboard input sources is already active";
inline constexpr std::string_view kSourceCannotMoveUp =
    "keyboard input source can no longer move up";
inline constexpr std::string_view kSourceCannotMoveDown =
    "keyboard input source can no longer move down";
inline constexpr std::string_view kSourceCannotRemove =
    "keyboard input source can no longer be removed";
inline constexpr std::string_view kPersistInput = "could not persist input preferences: ";
inline constexpr std::string_view kPersistSources = "could not persist keyboard input sources: ";
}  // namespace executor_message

// The refusal of a value no stored state is needed to judge (a range, a compose key, a source
// the layout catalogue does not name), the operation's outcome before any save; none otherwise.
Refusal input_value_refusal(const actions::InputOperation& operation, const InputAccess& device);
Refusal keyboard_source_value_refusal(const actions::KeyboardSourceOperation& operation,
                                      const InputAccess& device);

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
