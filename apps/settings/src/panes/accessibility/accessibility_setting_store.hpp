#pragma once

#include <string_view>

#include "preferences/setting_store.hpp"

namespace settings::panes::accessibility {

// Saves an Accessibility setting from outside into the preferences at once (see SettingStore).
SettingSaveAnswer store_accessibility_setting(std::string_view key,
                                              const actions::SettingValue& value);

}  // namespace settings::panes::accessibility
