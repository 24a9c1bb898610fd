#pragma once

// Saving a setting that arrives from outside where the program keeps it: an answer of completed
// means the value is stored, whether or not the section that shows it is open, and a value the
// setting cannot take is refused. While another program holds the preferences the save waits off
// the interface thread and the answer comes when it has run; the value reaches the control
// document only once it is saved, so that a save that fails leaves nothing behind to be applied
// later. The owning pane takes the value from the control document as ever.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "actions/later_answer.hpp"
#include "payloads/setting_action.hpp"
#include "preferences/preferences.hpp"

namespace settings {

// The refusal of a setting action whose key is unknown or whose value the setting cannot take:
// this prefix followed by the key.
inline constexpr std::string_view kSettingRefusedPrefix =
    "settings target is stale, unknown, or has an invalid value: ";
std::string setting_refused_text(std::string_view key);

// A save that was made: at once, or queued behind another program's lock with `later` to be
// answered once it has run.
struct SettingSaved {
    std::optional<mirn::actions::LaterAnswer> later;
};

// None when the key is not the store's (its pane deals with it); else the save, or why nothing
// was saved (setting_refused_text for a value the setting cannot take).
using SettingSaveAnswer = std::optional<std::expected<SettingSaved, std::string>>;
using SettingStore =
    std::function<SettingSaveAnswer(std::string_view key, const actions::SettingValue& value)>;

// The text or the flag a setting carries; none for the other kind.
std::optional<std::string_view> setting_text(const actions::SettingValue& value);
std::optional<bool> setting_flag(const actions::SettingValue& value);

// The answer for a save of the setting `key` made at once: success without `error`, else a
// failure that names the key.
SettingSaveAnswer setting_save_answer(std::string_view key,
                                      const std::optional<std::string>& error);
// The refusal of a value the setting `key` cannot take.
SettingSaveAnswer setting_refused(std::string_view key);

// Runs `save` for the setting `key` (it answers why nothing was saved, or none) at once while the
// preferences are free. While another program holds them, or an earlier save still waits for
// them, it goes to the settings store's writer instead, after the saves before it, and the
// answer here carries the later answer: the dispatch of the setting action is answered once the
// save has run (see actions/later_answer.hpp), with the failure naming the key. `save` must own
// what it uses.
using SettingSave = std::function<std::optional<std::string>()>;
SettingSaveAnswer save_setting(std::string_view key, SettingSave save);

// Saves `change` of the preferences document for the setting `key`, as save_setting does; the
// failure names the setting `named`, the key when none (a section whose page shows the setting
// names it by the label it shows). `change` must own what it uses.
SettingSaveAnswer save_setting_change(std::string_view key,
                                      std::function<void(Preferences&)> change,
                                      std::string_view named = {});

}  // namespace settings
