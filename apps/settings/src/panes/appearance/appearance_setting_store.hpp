#pragma once

#include <string_view>

#include "preferences/setting_store.hpp"

namespace settings::panes::appearance {

// Saves an Appearance setting from outside into the preferences at once (see SettingStore).
SettingSaveAnswer store_appearance_setting(std::string_view key,
                                           const actions::SettingValue& value);

}  // namespace settings::panes::appearance
