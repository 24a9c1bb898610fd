#pragma once

// Input and keyboard-source operations: the executor carries them out on the preferences
// document itself. Every failure, a refused value included, is an outcome, and nothing is
// saved then.

#include "actions/payload.hpp"
#include "executor/device_access.hpp"
#include "lib/operation_state.hpp"
#include "lib/device_prefs.hpp"

namespace settings {

// Changes `input` as the operation says, or answers the refusal.
DeviceLocalOutcome apply_input_change(const actions::InputOperation& operation, InputPrefs& input,
                                      const DeviceAccess& device);

// Loads the preferences document, applies the change and saves it.
DeviceLocalOutcome run_input_operation(const actions::InputOperation& operation,
                                       const DeviceAccess& device);

// Changes the keyboard sources in use as the operation says, or answers the refusal.
DeviceLocalOutcome apply_keyboard_source_change(const actions::KeyboardSourceOperation& operation,
                                                InputPrefs& input, const DeviceAccess& device);

// Loads the preferences document, normalises its sources, applies the change and saves it.
DeviceLocalOutcome run_keyboard_source_operation(const actions::KeyboardSourceOperation& operation,
                                                 const DeviceAccess& device);

}  // namespace settings
