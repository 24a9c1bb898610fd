#pragma once

#include <string_view>

#include "preferences/setting_store.hpp"

namespace settings::panes::mouse_keyboard {

// Saves a text-assistance switch from outside into the settings store before it is answered (see
// SettingStore), whether or not the Mouse & Keyboard page is open.
SettingSaveAnswer store_text_assistance_setting(std::string_view key,
                                                const actions::SettingValue& value);

}  // namespace settings::panes::mouse_keyboard
