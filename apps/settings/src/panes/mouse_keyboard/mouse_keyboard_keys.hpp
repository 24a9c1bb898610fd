#pragma once

// The names the Mouse & Keyboard page and its catalogue share: action ids, control-document
// keys and the option labels of its lists.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "input/compose_keys.hpp"

namespace settings::panes::mouse_keyboard {

inline constexpr std::string_view kTouchpadNaturalScrollAction = "touchpad-natural-scroll";
inline constexpr std::string_view kMouseNaturalScrollAction = "mouse-natural-scroll";
inline constexpr std::string_view kTapToClickAction = "tap-to-click";
inline constexpr std::string_view kTapDragAction = "tap-drag";
inline constexpr std::string_view kDisableWhileTypingAction = "disable-while-typing";
inline constexpr std::string_view kMiddleEmulationAction = "middle-emulation";
inline constexpr std::string_view kLeftHandedAction = "left-handed";
inline constexpr std::string_view kTouchpadGesturesAction = "touchpad-gestures";
inline constexpr std::string_view kTouchpadSpeedAction = "touchpad-speed";
inline constexpr std::string_view kMouseSpeedAction = "mouse-speed";
inline constexpr std::string_view kKeyRepeatAction = "key-repeat";
inline constexpr std::string_view kAccelerationAction = "acceleration-profile";
inline constexpr std::string_view kComposeKeyAction = "compose-key";
inline constexpr std::string_view kSpellCheckingAction = "spell-checking";
inline constexpr std::string_view kAutoCorrectAction = "auto-correct";
inline constexpr std::string_view kActiveSourceAction = "active-source";
inline constexpr std::string_view kAddSourceAction = "add-source";
inline constexpr std::string_view kMoveUpAction = "move-up";
inline constexpr std::string_view kMoveDownAction = "move-down";
inline constexpr std::string_view kRemoveAction = "remove";

// The list that adds a source, and the id of a source row's button ("up", "down", "remove").
inline constexpr std::string_view kAddSourcePickerId = "input.source.add_picker";
inline std::string source_control_id(std::size_t index, std::string_view part) {
    return "input.source." + std::to_string(index) + "." + std::string(part);
}

// The text-assistance flags in the control document.
inline constexpr std::string_view kCheckSpellingKey = "text.check_spelling";
inline constexpr std::string_view kAutoCorrectKey = "text.auto_correct";

inline constexpr std::array<std::string_view, 2> kAccelerationLabels = {"Adaptive", "Flat"};
inline constexpr const auto& kComposeLabels = input::kComposeKeyLabels;

}  // namespace settings::panes::mouse_keyboard
