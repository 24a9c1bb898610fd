/*
 * Declares the update, keyboard-source, input, time-and-date and power payloads as plain value
 * types. Each alternative is a struct whose members are that action's arguments, defaulting to
 * false, 0, 0.0 or empty. The defaulted operator== compares every member, so a memberless struct
 * always equals another of its kind, and std::variant equality compares the alternative index
 * first and then these members. A struct's position in its std::variant is its variant index, so
 * reordering alternatives changes which index a value holds. Nothing here checks ranges or text
 * contents.
 */
#pragma once

// Payloads of the update, keyboard-source, input, time-and-date and power commands.
// Each enumeration is a std::variant of one struct per variant, in declaration order; a
// struct without members is a unit variant. Read and write them with actions/payload.hpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace settings::actions {

namespace update {

// A unit variant with no arguments, so every Check is equal to every other Check and differs from
// other update operations only by variant index.
struct Check {
    bool operator==(const Check&) const = default;
};
struct Restart {
    bool operator==(const Restart&) const = default;
};
struct ReviewRollback {
    bool operator==(const ReviewRollback&) const = default;
};
struct Rollback {
    bool operator==(const Rollback&) const = default;
};
struct RefreshFirmware {
    bool operator==(const RefreshFirmware&) const = default;
};
struct InstallFirmware {
    bool operator==(const InstallFirmware&) const = default;
};
struct SetAutomatic {
    bool enabled = false;
    bool operator==(const SetAutomatic&) const = default;
};
// The schedule is free text; the type accepts any string, including an empty one.
struct SetSchedule {
    std::string schedule;
    bool operator==(const SetSchedule&) const = default;
};
// Equality and the operation key both cover allowed, so permitting and forbidding metered updates
// are two different operations.
struct SetMetered {
    bool allowed = false;
    bool operator==(const SetMetered&) const = default;
};

}  // namespace update

// The payload of "settings.update-operation".
using UpdateOperation =
    std::variant<update::Check, update::Restart, update::ReviewRollback, update::Rollback,
                 update::RefreshFirmware, update::InstallFirmware, update::SetAutomatic,
                 update::SetSchedule, update::SetMetered>;

namespace keyboard_source {

// The label is kept exactly as given; two spellings of one source are unequal values and give
// different operation keys.
struct Add {
    std::string label;
    bool operator==(const Add&) const = default;
};
// index holds any size_t, starting at 0 by default; nothing here compares it with the number of
// sources.
struct MoveUp {
    std::size_t index = 0;
    bool operator==(const MoveUp&) const = default;
};
struct MoveDown {
    std::size_t index = 0;
    bool operator==(const MoveDown&) const = default;
};
struct Remove {
    std::size_t index = 0;
    bool operator==(const Remove&) const = default;
};

}  // namespace keyboard_source

// The payload of "settings.keyboard-source-operation".
using KeyboardSourceOperation = std::variant<keyboard_source::Add, keyboard_source::MoveUp,
                                             keyboard_source::MoveDown, keyboard_source::Remove>;

namespace input {

struct SetTouchpadNaturalScroll {
    bool enabled = false;
    bool operator==(const SetTouchpadNaturalScroll&) const = default;
};
struct SetMouseNaturalScroll {
    bool enabled = false;
    bool operator==(const SetMouseNaturalScroll&) const = default;
};
struct SetTapToClick {
    bool enabled = false;
    bool operator==(const SetTapToClick&) const = default;
};
// A double member: operation_key refuses a value that is not finite, because NaN and both
// infinities would all be written as null and share one key.
struct SetTouchpadPointerSpeed {
    double value = 0.0;
    bool operator==(const SetTouchpadPointerSpeed&) const = default;
};
struct SetMousePointerSpeed {
    double value = 0.0;
    bool operator==(const SetMousePointerSpeed&) const = default;
};
struct SetKeyRepeat {
    double value = 0.0;
    bool operator==(const SetKeyRepeat&) const = default;
};
struct SetTapDrag {
    bool enabled = false;
    bool operator==(const SetTapDrag&) const = default;
};
struct SetDisableWhileTyping {
    bool enabled = false;
    bool operator==(const SetDisableWhileTyping&) const = default;
};
struct SetMiddleEmulation {
    bool enabled = false;
    bool operator==(const SetMiddleEmulation&) const = default;
};
struct SetLeftHanded {
    bool enabled = false;
    bool operator==(const SetLeftHanded&) const = default;
};
struct SetTouchpadGestures {
    bool enabled = false;
    bool operator==(const SetTouchpadGestures&) const = default;
};
// The profile is text, not an enumeration, so any string is a valid value of this type.
struct SetAccelerationProfile {
    std::string profile;
    bool operator==(const SetAccelerationProfile&) const = default;
};
struct SetComposeKey {
    std::string key;
    bool operator==(const SetComposeKey&) const = default;
};
struct SetActiveSource {
    std::string label;
    bool operator==(const SetActiveSource&) const = default;
};

}  // namespace input

// The payload of "settings.input-operation".
using InputOperation =
    std::variant<input::SetTouchpadNaturalScroll, input::SetMouseNaturalScroll,
                 input::SetTapToClick, input::SetTouchpadPointerSpeed, input::SetMousePointerSpeed,
                 input::SetKeyRepeat, input::SetTapDrag, input::SetDisableWhileTyping,
                 input::SetMiddleEmulation, input::SetLeftHanded, input::SetTouchpadGestures,
                 input::SetAccelerationProfile, input::SetComposeKey, input::SetActiveSource>;

namespace time_date {

struct SetAutomaticTime {
    bool enabled = false;
    bool operator==(const SetAutomaticTime&) const = default;
};
struct SetTimezone {
    std::string timezone;
    bool operator==(const SetTimezone&) const = default;
};
struct SetHourCycle {
    bool h24 = false;
    bool operator==(const SetHourCycle&) const = default;
};

}  // namespace time_date

// The payload of "settings.time-date-operation".
using TimeDateOperation =
    std::variant<time_date::SetAutomaticTime, time_date::SetTimezone, time_date::SetHourCycle>;

namespace power {

// percent is unsigned, so it cannot hold a negative value, but nothing here caps it at 100.
struct SetChargeLimit {
    std::uint32_t percent = 0;
    bool operator==(const SetChargeLimit&) const = default;
};
struct SetProfile {
    std::string profile;
    bool operator==(const SetProfile&) const = default;
};
struct SetAutoSuspend {
    bool enabled = false;
    bool operator==(const SetAutoSuspend&) const = default;
};
// The timeout travels as its label text rather than minutes; idle_minutes_from_label in
// power_labels.cpp turns labels such as "10 minutes" into 10.
struct SetBlankTimeout {
    std::string label;
    bool operator==(const SetBlankTimeout&) const = default;
};
struct SetLockTimeout {
    std::string label;
    bool operator==(const SetLockTimeout&) const = default;
};
// Both members are text, not minutes or an enum, so two spellings of one timeout give different
// operations and different operation keys.
struct SetSuspendTimeout {
    std::string profile;
    std::string label;
    bool operator==(const SetSuspendTimeout&) const = default;
};
// The lid action is free text, just like the power-key and critical actions below.
struct SetLidAction {
    std::string action;
    bool operator==(const SetLidAction&) const = default;
};
struct SetPowerKeyAction {
    std::string action;
    bool operator==(const SetPowerKeyAction&) const = default;
};
struct SetCriticalAction {
    std::string action;
    bool operator==(const SetCriticalAction&) const = default;
};

}  // namespace power

// The payload of "settings.power-operation".
using PowerOperation =
    std::variant<power::SetChargeLimit, power::SetProfile, power::SetAutoSuspend,
                 power::SetBlankTimeout, power::SetLockTimeout, power::SetSuspendTimeout,
                 power::SetLidAction, power::SetPowerKeyAction, power::SetCriticalAction>;

}  // namespace settings::actions
