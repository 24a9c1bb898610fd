#include "preferences/setting_store.hpp"

#include <variant>

namespace settings {

std::optional<std::string_view> setting_text(const actions::SettingValue& value) {
    const auto* text = std::get_if<actions::setting_value::Text>(&value);
    if (text == nullptr) return std::nullopt;
    return std::string_view(text->value);
}

std::optional<bool> setting_flag(const actions::SettingValue& value) {
    const auto* flag = std::get_if<actions::setting_value::Bool>(&value);
    if (flag == nullptr) return std::nullopt;
    return flag->value;
}

SettingSaveAnswer setting_save_answer(std::string_view key,
                                      const std::optional<std::string>& error) {
    if (!error) return std::expected<void, std::string>();
    return std::expected<void, std::string>(
        std::unexpected("\"" + std::string(key) + "\" was not saved: " + *error));
}

SettingSaveAnswer save_setting_change(std::string_view key,
                                      const std::function<void(Preferences&)>& change) {
    auto saved = change_preferences(change);
    return setting_save_answer(key, saved ? std::nullopt : std::optional(saved.error()));
}

}  // namespace settings
