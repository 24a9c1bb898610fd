#pragma once

#include <memory>
#include <string_view>

#include "preferences/setting_store.hpp"
#include "toolkit/widget.hpp"
#include "ui/app/app.hpp"
#include "ui/launch/descriptor.hpp"

// The callbacks through which the toolkit starts the application.
namespace settings {

inline constexpr std::uint32_t kDefaultWindowWidth = 1280;
inline constexpr std::uint32_t kDefaultWindowHeight = 800;

// The application object, boxed as the root widget.
std::unique_ptr<mirn::toolkit::Widget> create_settings_app();
// Saves a setting from outside where the section that owns its key keeps it (the settings
// document), each section asked in turn; none for a key no section stores.
SettingSaveAnswer store_setting(std::string_view key, const actions::SettingValue& value);
// Registers the application's generic setting action, saving through store_setting, and lets
// the toolkit serve and list it.
void register_settings_actions(mirn::ui::app::App& app);
mirn::ui::launch::WindowSize default_window_size();
// The layout of the launch descriptor this program fills.
int descriptor_version();

// The descriptor `main` hands to the toolkit.
mirn::ui::launch::LaunchDescriptor settings_launch_descriptor();

}  // namespace settings
