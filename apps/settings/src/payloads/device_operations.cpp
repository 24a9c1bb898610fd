/*
 * Defines JSON forms for the update, keyboard source, input, time and date, and power payloads,
 * then explicitly instantiates PayloadCodec for each of the five. Each json_variant names its
 * union and tags every alternative with its struct name. It writes each member under a key equal
 * to the member's name, using unit for memberless alternatives and record otherwise.
 */
#include "payloads/device_operations.hpp"

#include "payloads/payload_codec.hpp"

namespace settings::actions {

namespace update {

// Six memberless alternatives come first, then three records that each carry one setting, under
// "enabled", "schedule" or "allowed".
auto json_variant(std::type_identity<UpdateOperation>) {
    using namespace mirn::json;
    return tagged_union<UpdateOperation>(
        "UpdateOperation", unit<Check>("Check"), unit<Restart>("Restart"),
        unit<ReviewRollback>("ReviewRollback"), unit<Rollback>("Rollback"),
        unit<RefreshFirmware>("RefreshFirmware"), unit<InstallFirmware>("InstallFirmware"),
        record<SetAutomatic>("SetAutomatic", field("enabled", &SetAutomatic::enabled)),
        record<SetSchedule>("SetSchedule", field("schedule", &SetSchedule::schedule)),
        record<SetMetered>("SetMetered", field("allowed", &SetMetered::allowed)));
}

}  // namespace update

namespace keyboard_source {

// The index fields name UsizeCodec explicitly, the only fields in these files that do; every other
// field leaves its codec to field's default. MoveUp{2} is written as tag "MoveUp" with "index" 2
// through UsizeCodec.
auto json_variant(std::type_identity<KeyboardSourceOperation>) {
    using namespace mirn::json;
    return tagged_union<KeyboardSourceOperation>(
        "KeyboardSourceOperation", record<Add>("Add", field("label", &Add::label)),
        record<MoveUp>("MoveUp", field<UsizeCodec>("index", &MoveUp::index)),
        record<MoveDown>("MoveDown", field<UsizeCodec>("index", &MoveDown::index)),
        record<Remove>("Remove", field<UsizeCodec>("index", &Remove::index)));
}

}  // namespace keyboard_source

namespace input {

// All fourteen alternatives are records. Eight carry one flag under "enabled", the two pointer
// speeds and key repeat carry a "value", and the last three carry "profile", "key" or "label".
auto json_variant(std::type_identity<InputOperation>) {
    using namespace mirn::json;
    return tagged_union<InputOperation>(
        "InputOperation",
        record<SetTouchpadNaturalScroll>("SetTouchpadNaturalScroll",
                                         field("enabled", &SetTouchpadNaturalScroll::enabled)),
        record<SetMouseNaturalScroll>("SetMouseNaturalScroll",
                                      field("enabled", &SetMouseNaturalScroll::enabled)),
        record<SetTapToClick>("SetTapToClick", field("enabled", &SetTapToClick::enabled)),
        record<SetTouchpadPointerSpeed>("SetTouchpadPointerSpeed",
                                        field("value", &SetTouchpadPointerSpeed::value)),
        record<SetMousePointerSpeed>("SetMousePointerSpeed",
                                     field("value", &SetMousePointerSpeed::value)),
        record<SetKeyRepeat>("SetKeyRepeat", field("value", &SetKeyRepeat::value)),
        record<SetTapDrag>("SetTapDrag", field("enabled", &SetTapDrag::enabled)),
        record<SetDisableWhileTyping>("SetDisableWhileTyping",
                                      field("enabled", &SetDisableWhileTyping::enabled)),
        record<SetMiddleEmulation>("SetMiddleEmulation",
                                   field("enabled", &SetMiddleEmulation::enabled)),
        record<SetLeftHanded>("SetLeftHanded", field("enabled", &SetLeftHanded::enabled)),
        record<SetTouchpadGestures>("SetTouchpadGestures",
                                    field("enabled", &SetTouchpadGestures::enabled)),
        record<SetAccelerationProfile>("SetAccelerationProfile",
                                       field("profile", &SetAccelerationProfile::profile)),
        record<SetComposeKey>("SetComposeKey", field("key", &SetComposeKey::key)),
        record<SetActiveSource>("SetActiveSource", field("label", &SetActiveSource::label)));
}

}  // namespace input

namespace time_date {

auto json_variant(std::type_identity<TimeDateOperation>) {
    using namespace mirn::json;
    // SetHourCycle's key is "h24", the same as its member's name, like every other key here.
    return tagged_union<TimeDateOperation>(
        "TimeDateOperation",
        record<SetAutomaticTime>("SetAutomaticTime", field("enabled", &SetAutomaticTime::enabled)),
        record<SetTimezone>("SetTimezone", field("timezone", &SetTimezone::timezone)),
        record<SetHourCycle>("SetHourCycle", field("h24", &SetHourCycle::h24)));
}

}  // namespace time_date

namespace power {

auto json_variant(std::type_identity<PowerOperation>) {
    using namespace mirn::json;
    // SetSuspendTimeout is the only power record with two fields, "profile" and "label". The lid,
    // power key and critical setters each carry one "action".
    return tagged_union<PowerOperation>(
        "PowerOperation",
        record<SetChargeLimit>("SetChargeLimit", field("percent", &SetChargeLimit::percent)),
        record<SetProfile>("SetProfile", field("profile", &SetProfile::profile)),
        record<SetAutoSuspend>("SetAutoSuspend", field("enabled", &SetAutoSuspend::enabled)),
        record<SetBlankTimeout>("SetBlankTimeout", field("label", &SetBlankTimeout::label)),
        record<SetLockTimeout>("SetLockTimeout", field("label", &SetLockTimeout::label)),
        record<SetSuspendTimeout>("SetSuspendTimeout",
                                  field("profile", &SetSuspendTimeout::profile),
                                  field("label", &SetSuspendTimeout::label)),
        record<SetLidAction>("SetLidAction", field("action", &SetLidAction::action)),
        record<SetPowerKeyAction>("SetPowerKeyAction", field("action", &SetPowerKeyAction::action)),
        record<SetCriticalAction>("SetCriticalAction",
                                  field("action", &SetCriticalAction::action)));
}

}  // namespace power

// Builds the codec members for all five enumerations here, where the json_variant definitions and
// their deduced return types are visible.
template struct PayloadCodec<UpdateOperation>;
template struct PayloadCodec<KeyboardSourceOperation>;
template struct PayloadCodec<InputOperation>;
template struct PayloadCodec<TimeDateOperation>;
template struct PayloadCodec<PowerOperation>;

}  // namespace settings::actions
