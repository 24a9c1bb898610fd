#pragma once

#include <string_view>

#include "preferences/setting_store.hpp"

namespace settings::panes::default_apps {

// Saves a personal default set from outside (see SettingStore): the key names a kind some
// installed application opens, the text one of the option labels the page offers for it. A key
// naming no such kind, or a text naming no application that opens it, is refused.
SettingSaveAnswer store_default_app_setting(std::string_view key,
                                            const actions::SettingValue& value);

}  // namespace settings::panes::default_apps
