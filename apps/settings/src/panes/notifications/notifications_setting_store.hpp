#pragma once

#include <string_view>

#include "preferences/setting_store.hpp"

namespace settings::panes::notifications {

// Saves a global Notifications setting or the focus schedule from outside into the preferences
// at once (see SettingStore). The per-application rules are left to the page, which lists the
// applications they may name.
SettingSaveAnswer store_notifications_setting(std::string_view key,
                                              const actions::SettingValue& value);

}  // namespace settings::panes::notifications
