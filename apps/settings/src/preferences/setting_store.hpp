#pragma once

// Saving a setting that arrives from outside where the program keeps it, at once: an answer of
// completed means the value is stored, whether or not the section that shows it is open. The
// owning pane takes the same value from the control document when it is built, as ever.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "payloads/setting_action.hpp"
#include "preferences/preferences.hpp"

namespace settings {

// None when the key is not the store's, or its value names nothing the store keeps (the owning
// pane deals with it when it is built); else success, or why nothing was saved.
using SettingSaveAnswer = std::optional<std::expected<void, std::string>>;
using SettingStore =
    std::function<SettingSaveAnswer(std::string_view key, const actions::SettingValue& value)>;

// The text or the flag a setting carries; none for the other kind.
std::optional<std::string_view> setting_text(const actions::SettingValue& value);
std::optional<bool> setting_flag(const actions::SettingValue& value);

// The answer for a save of the setting `key`: success without `error`, else a failure that
// names the key.
SettingSaveAnswer setting_save_answer(std::string_view key,
                                      const std::optional<std::string>& error);

// Saves `change` of the preferences document for the setting `key`; the failure names the key.
SettingSaveAnswer save_setting_change(std::string_view key,
                                      const std::function<void(Preferences&)>& change);

}  // namespace settings
