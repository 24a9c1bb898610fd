#pragma once

#include <string_view>

#include "preferences/setting_store.hpp"

namespace settings::panes::notifications {

// Saves a Notifications setting from outside into the preferences (see SettingStore): a global
// choice, the focus schedule, or a choice of one application's rule. A rule may name only an
// application the page lists; a key naming another is refused as unknown.
SettingSaveAnswer store_notifications_setting(std::string_view key,
                                              const actions::SettingValue& value);

}  // namespace settings::panes::notifications
