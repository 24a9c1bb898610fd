#pragma once

#include <string_view>

#include "preferences/setting_store.hpp"

namespace settings::panes::region_formats {

// Saves a Region & Formats setting from outside into the preferences at once (see SettingStore).
SettingSaveAnswer store_region_setting(std::string_view key, const actions::SettingValue& value);

}  // namespace settings::panes::region_formats
