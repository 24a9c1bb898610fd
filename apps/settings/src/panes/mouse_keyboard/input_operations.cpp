/*
 * Checks and applies the Mouse & Keyboard pane's operations on the input preferences. Each
 * operation is first refused by value alone, then run through change_input, which applies it to a
 * copy of the stored input section and puts the copy back only when it succeeded. Keyboard sources
 * are kept as a list of active layout codes plus the active code, checked against the installed
 * catalogue that InputAccess supplies. mouse_keyboard_owned_operations registers both operation
 * kinds with their runner, refusal and live access.
 */
#include "panes/mouse_keyboard/input_operations.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "input/compose_keys.hpp"
#include "panes/kit/operation_refusal.hpp"
#include "preferences/input_prefs.hpp"
#include "preferences/overloaded.hpp"
#include "preferences/preferences.hpp"

namespace settings {

namespace {

namespace msg = executor_message;
namespace act = actions;

// At most four sources are in use at once.
constexpr std::size_t kMaxKeyboardSources = 4;

// Any bool is a valid flag, so this always succeeds.
DeviceLocalOutcome set_flag(bool& field, bool value, std::string_view message) {
    field = value;
    return DeviceLocalOutcome::success(message);
}

// The same for a flag that may be unset; assigning makes it set.
DeviceLocalOutcome set_flag(std::optional<bool>& field, bool value, std::string_view message) {
    field = value;
    return DeviceLocalOutcome::success(message);
}

template <class Field>
DeviceLocalOutcome set_unit(Field& field, double value, std::string_view message) {
    // An out-of-range value fails and leaves the field as it was.
    if (!in_unit_range(value)) return DeviceLocalOutcome::failure(msg::kUnitInterval);
    field = value;
    return DeviceLocalOutcome::success(message);
}

// Resolves the label to its code through the installed catalogue, then requires the code to be
// among the active sources already, so choosing the active source never adds one.
DeviceLocalOutcome set_active_source(const std::string& label, InputPrefs& input,
                                     const InputAccess& device) {
    // The catalogue is asked for again on every call rather than cached.
    auto catalogue = device.keyboard_layouts();
    auto entry = std::ranges::find(catalogue, label, &input::KeyboardLayoutEntry::label);
    if (entry == catalogue.end()) return DeviceLocalOutcome::failure(msg::kSourceNotInstalled);
    if (std::ranges::find(input.keyboard_layouts, entry->code) == input.keyboard_layouts.end()) {
        return DeviceLocalOutcome::failure(msg::kSourceNotActive);
    }
    input.keyboard_layout = entry->code;
    return DeviceLocalOutcome::success("active keyboard source updated");
}

// Used only by the refusals; the apply steps look the label up again, so a layout that disappears
// between refusal and run still fails there with kSourceNotInstalled.
bool installed(const std::string& label, const InputAccess& device) {
    const auto catalogue = device.keyboard_layouts();
    return std::ranges::find(catalogue, label, &input::KeyboardLayoutEntry::label) !=
           catalogue.end();
}

}  // namespace

// Checks only values that can be wrong in themselves. Plain flag operations fall to the generic
// branch and are never refused. SetActiveSource is refused here only when its layout is not
// installed, because whether it is active needs the stored list, which only the apply step sees.
Refusal input_value_refusal(const act::InputOperation& operation, const InputAccess& device) {
    return std::visit(Overloaded{
                          [](const act::input::SetTouchpadPointerSpeed& op) {
                              return refuse_unless(in_unit_range(op.value), msg::kUnitInterval);
                          },
                          [](const act::input::SetMousePointerSpeed& op) {
                              return refuse_unless(in_unit_range(op.value), msg::kUnitInterval);
                          },
                          [](const act::input::SetKeyRepeat& op) {
                              return refuse_unless(in_unit_range(op.value), msg::kUnitInterval);
                          },
                          [](const act::input::SetAccelerationProfile& op) {
                              // The accepted names are exactly "Adaptive" and "Flat", compared
                              // case-sensitively; the apply step checks them again.
                              return refuse_unless(op.profile == "Adaptive" || op.profile == "Flat",
                                                   msg::kUnsupportedAcceleration);
                          },
                          [](const act::input::SetComposeKey& op) {
                              return refuse_unless(input::compose_key_for_label(op.key) != nullptr,
                                                   msg::kUnsupportedComposeKey);
                          },
                          [&](const act::input::SetActiveSource& op) {
                              return refuse_unless(installed(op.label, device),
                                                   msg::kSourceNotInstalled);
                          },
                          [](const auto&) { return Refusal{}; },
                      },
                      operation);
}

// Only Add can be judged without the stored list; the indices of MoveUp, MoveDown and Remove are
// checked against the stored list when applied.
Refusal keyboard_source_value_refusal(const act::KeyboardSourceOperation& operation,
                                      const InputAccess& device) {
    if (const auto* add = std::get_if<act::keyboard_source::Add>(&operation)) {
        return refuse_unless(installed(add->label, device), msg::kSourceNotInstalled);
    }
    return Refusal{};
}

// std::visit with Overloaded and no generic branch needs a handler for every alternative of
// InputOperation, so a new operation does not compile until it is handled here.
DeviceLocalOutcome apply_input_change(const act::InputOperation& operation, InputPrefs& input,
                                      const InputAccess& device) {
    return std::visit(
        Overloaded{
            [&](const act::input::SetTouchpadNaturalScroll& op) {
                return set_flag(input.touchpad_natural_scroll, op.enabled,
                                "touchpad natural scrolling updated");
            },
            [&](const act::input::SetMouseNaturalScroll& op) {
                return set_flag(input.mouse_natural_scroll, op.enabled,
                                "mouse natural scrolling updated");
            },
            [&](const act::input::SetTapToClick& op) {
                return set_flag(input.tap_to_click, op.enabled, "tap to click updated");
            },
            [&](const act::input::SetTouchpadPointerSpeed& op) {
                return set_unit(input.touchpad_pointer_speed, op.value, "touchpad speed updated");
            },
            [&](const act::input::SetMousePointerSpeed& op) {
                return set_unit(input.mouse_pointer_speed, op.value, "mouse speed updated");
            },
            [&](const act::input::SetKeyRepeat& op) {
                // Only a successful set clears the separate delay and rate, leaving the single
                // unit value to describe key repeat; a failed set leaves all three as they were.
                auto outcome = set_unit(input.key_repeat, op.value, "key repeat updated");
                if (outcome.succeeded) {
                    input.key_repeat_delay_ms.reset();
                    input.key_repeat_rate_hz.reset();
                }
                return outcome;
            },
            [&](const act::input::SetTapDrag& op) {
                return set_flag(input.tap_drag, op.enabled, "tap and drag updated");
            },
            [&](const act::input::SetDisableWhileTyping& op) {
                return set_flag(input.disable_while_typing, op.enabled,
                                "disable while typing updated");
            },
            [&](const act::input::SetMiddleEmulation& op) {
                return set_flag(input.middle_emulation, op.enabled,
                                "middle-button emulation updated");
            },
            [&](const act::input::SetLeftHanded& op) {
                return set_flag(input.left_handed, op.enabled, "pointer handedness updated");
            },
            [&](const act::input::SetTouchpadGestures& op) {
                return set_flag(input.touchpad_gestures, op.enabled, "touchpad gestures updated");
            },
            [&](const act::input::SetAccelerationProfile& op) {
                // Checked again so that applying refuses a bad profile without relying on the
                // refusal having run.
                if (op.profile != "Adaptive" && op.profile != "Flat") {
                    return DeviceLocalOutcome::failure(msg::kUnsupportedAcceleration);
                }
                // The shown names map to lowercase stored values: "Flat" stores "flat", "Adaptive"
                // stores "adaptive".
                input.accel_profile = op.profile == "Flat" ? "flat" : "adaptive";
                return DeviceLocalOutcome::success("pointer acceleration updated");
            },
            [&](const act::input::SetComposeKey& op) {
                const input::ComposeKey* key = input::compose_key_for_label(op.key);
                if (key == nullptr) return DeviceLocalOutcome::failure(msg::kUnsupportedComposeKey);
                // A key with no stored value unsets compose_key instead of storing an empty
                // string.
                input.compose_key =
                    key->stored ? std::optional<std::string>(*key->stored) : std::nullopt;
                return DeviceLocalOutcome::success("compose key updated");
            },
            [&](const act::input::SetActiveSource& op) {
                return set_active_source(op.label, input, device);
            },
        },
        operation);
}

// Runs `apply` on the input section as stored, under the document's lock, and writes only the
// members it changed when it succeeds, so that another program's change of another member is
// kept; `persist` prefixes a failed save.
template <class Apply>
DeviceLocalOutcome change_input(std::string_view persist, Apply apply) {
    // Set from inside the change_preferences callback, so the operation's own result can be told
    // apart from the save result afterwards.
    std::optional<DeviceLocalOutcome> outcome;
    auto saved = change_preferences([&](Preferences& prefs) {
        InputPrefs input = prefs.input;
        outcome = apply(input);
        // On failure the edited copy is dropped and prefs.input keeps the stored values.
        if (!outcome->succeeded) return;
        normalise_input_prefs(input);
        prefs.input = std::move(input);
    });
    // The operation's own failure wins over any save result: a pointer speed out of range reports
    // kUnitInterval, not a save error.
    if (outcome && !outcome->succeeded) return *outcome;
    // A failed save is reported as `persist` followed by the store's error text.
    if (!saved) return DeviceLocalOutcome::failure(std::string(persist) + saved.error());
    return *outcome;
}

DeviceLocalOutcome run_input_operation(const act::InputOperation& operation,
                                       const InputAccess& device) {
    return change_input(msg::kPersistInput, [&](InputPrefs& input) {
        return apply_input_change(operation, input, device);
    });
}

// `count` is the number of active sources before the operation; every index check below uses it.
DeviceLocalOutcome apply_keyboard_source_change(const act::KeyboardSourceOperation& operation,
                                                InputPrefs& input, const InputAccess& device) {
    auto& sources = input.keyboard_layouts;
    const std::size_t count = sources.size();
    return std::visit(
        Overloaded{
            [&](const act::keyboard_source::Add& op) {
                auto catalogue = device.keyboard_layouts();
                auto entry =
                    std::ranges::find(catalogue, op.label, &input::KeyboardLayoutEntry::label);
                if (entry == catalogue.end())
                    return DeviceLocalOutcome::failure(msg::kSourceNotInstalled);
                if (std::ranges::find(sources, entry->code) != sources.end()) {
                    return DeviceLocalOutcome::failure(msg::kSourceAlreadyActive);
                }
                if (count >= kMaxKeyboardSources)
                    return DeviceLocalOutcome::failure(msg::kSourceLimit);
                input.keyboard_layout = entry->code;
                sources.push_back(entry->code);
                return DeviceLocalOutcome::success("keyboard input source added");
            },
            [&](const act::keyboard_source::MoveUp& op) {
                // Index 0 is the top and cannot move up; with three sources, index 2 swaps with
                // index 1.
                if (op.index < 1 || op.index >= count)
                    return DeviceLocalOutcome::failure(msg::kSourceCannotMoveUp);
                std::swap(sources[op.index - 1], sources[op.index]);
                return DeviceLocalOutcome::success("keyboard input source moved up");
            },
            [&](const act::keyboard_source::MoveDown& op) {
                // The count == 0 test must come first: count - 1 is unsigned, and on an empty list
                // it would wrap to the largest value and let any index through. The last index
                // cannot move down.
                if (count == 0 || op.index >= count - 1) {
                    return DeviceLocalOutcome::failure(msg::kSourceCannotMoveDown);
                }
                std::swap(sources[op.index], sources[op.index + 1]);
                return DeviceLocalOutcome::success("keyboard input source moved down");
            },
            [&](const act::keyboard_source::Remove& op) {
                // At least one source must stay, so a list of one refuses every removal.
                if (count < 2 || op.index >= count)
                    return DeviceLocalOutcome::failure(msg::kSourceCannotRemove);
                // Taken before erase, which shifts the later sources down one place.
                const bool was_active = sources[op.index] == input.keyboard_layout;
                sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(op.index));
                if (was_active) {
                    // The next source, or the new last one when the last was removed.
                    input.keyboard_layout = sources[std::min(op.index, count - 2)];
                }
                return DeviceLocalOutcome::success("keyboard input source removed");
            },
        },
        operation);
}

DeviceLocalOutcome run_keyboard_source_operation(const act::KeyboardSourceOperation& operation,
                                                 const InputAccess& device) {
    return change_input(msg::kPersistSources, [&](InputPrefs& input) {
        return apply_keyboard_source_change(operation, input, device);
    });
}

// The table is a function-local static, so the returned span stays valid for the whole program.
// Each entry pairs an operation type with its persisted runner and value refusal, and binds
// InputAccess to live_input_access.
std::span<const PaneOperation> mouse_keyboard_owned_operations() {
    static constexpr std::array<PaneOperation, 2> kOperations = {
        pane_operation<act::InputOperation,
                       &operation_run::persisted<act::InputOperation, &run_input_operation,
                                                 &input_value_refusal>,
                       &bind_live_access<InputAccess, &live_input_access>>(),
        pane_operation<
            act::KeyboardSourceOperation,
            &operation_run::persisted<act::KeyboardSourceOperation, &run_keyboard_source_operation,
                                      &keyboard_source_value_refusal>,
            &bind_live_access<InputAccess, &live_input_access>>()};
    return kOperations;
}

}  // namespace settings
