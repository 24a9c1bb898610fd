/*
 * Spells SettingValue and SettingsAction in JSON, produces their debug text and JSON trees, and
 * instantiates their payload codec.
 */
#include "payloads/setting_action.hpp"

#include "json/debug_text.hpp"
#include "payloads/payload_codec.hpp"

namespace settings::actions {

namespace setting_value {

// Each value is a newtype, a single tag over a bare value; for example, Int(5) is written as
// {"Int":5}.
auto json_variant(std::type_identity<SettingValue>) {
    using namespace mirn::json;
    return tagged_union<SettingValue>(
        "SettingValue", newtype<Bool>("Bool", &Bool::value), newtype<Int>("Int", &Int::value),
        newtype<Float>("Float", &Float::value), newtype<Text>("Text", &Text::value));
}

}  // namespace setting_value

namespace setting {

// The single action is written as {"SetSetting":{"key":...,"value":{"Bool":true}}}, with the value
// nesting its own tag.
auto json_variant(std::type_identity<SettingsAction>) {
    using namespace mirn::json;
    return tagged_union<SettingsAction>(
        "SettingsAction", record<SetSetting>("SetSetting", field("key", &SetSetting::key),
                                             field("value", &SetSetting::value)));
}

}  // namespace setting

std::string debug_text(const SettingsAction& action) { return mirn::json::debug_text(action); }

std::string debug_text(const SettingValue& value) { return mirn::json::debug_text(value); }

mirn::json::Value to_json_value(const SettingsAction& action) {
    return mirn::json::to_value(action);
}

// These instantiations supply the codec functions that payload.hpp declares for both types.
template struct PayloadCodec<SettingsAction>;
template struct PayloadCodec<SettingValue>;

}  // namespace settings::actions
