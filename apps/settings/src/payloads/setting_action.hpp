#pragma once

// The payload of "settings.action": one setting key and the value to give it.

#include <cstdint>
#include <string>
#include <variant>

#include "json/value.hpp"

namespace settings::actions {

namespace setting_value {

struct Bool {
    bool value = false;
    bool operator==(const Bool&) const = default;
};
struct Int {
    std::int64_t value = 0;
    bool operator==(const Int&) const = default;
};
struct Float {
    double value = 0.0;
    bool operator==(const Float&) const = default;
};
struct Text {
    std::string value;
    bool operator==(const Text&) const = default;
};

}  // namespace setting_value

// Written as a one-key object such as {"Bool":true}, never as a bare value.
using SettingValue = std::variant<setting_value::Bool, setting_value::Int, setting_value::Float,
                                  setting_value::Text>;

namespace setting {

struct SetSetting {
    std::string key;  // dotted setting key, such as "text.check_spelling"
    SettingValue value;
    bool operator==(const SetSetting&) const = default;
};

}  // namespace setting

using SettingsAction = std::variant<setting::SetSetting>;

// `SetSetting { key: "text.check_spelling", value: Bool(true) }` and `Bool(true)`.
std::string debug_text(const SettingsAction& action);
std::string debug_text(const SettingValue& value);

// The action as a tree with the structure of its JSON text; a float that is not finite is null.
mirn::json::Value to_json_value(const SettingsAction& action);

}  // namespace settings::actions
