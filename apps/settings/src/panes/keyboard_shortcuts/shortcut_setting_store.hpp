#pragma once

#include <string_view>

#include "preferences/setting_store.hpp"

namespace settings::panes::keyboard_shortcuts {

// Saves a shortcut's chord or the vim switch from outside into the settings at once (see
// SettingStore). A text that is no chord, F1 alone (the guide's) and a chord another shortcut
// holds are refused, as the page refuses them.
SettingSaveAnswer store_shortcut_setting(std::string_view key, const actions::SettingValue& value);

}  // namespace settings::panes::keyboard_shortcuts
