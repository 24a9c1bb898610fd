/*
 * Connects the settings app to the launcher: the start-up work done before the window is made, the
 * chain of setting stores that answers setting writes, and the descriptor that points the launcher
 * at these functions. The launcher calls create_settings_app to build the window and
 * register_settings_actions to connect the action registry. The action registry sends setting
 * writes to store_setting, which asks each pane's store in turn.
 */
#include "app/launch.hpp"

#include <chrono>

#include "app/api_key_place.hpp"
#include "app/app_identity.hpp"
#include "app/lock_wait.hpp"
#include "app/pane_table.hpp"
#include "app/settings_app.hpp"
#include "app/stale_temporaries.hpp"
#include "panes/accessibility/accessibility_setting_store.hpp"
#include "panes/appearance/appearance_setting_store.hpp"
#include "panes/default_apps/default_app_setting_store.hpp"
#include "panes/keyboard_shortcuts/shortcut_setting_store.hpp"
#include "panes/mouse_keyboard/text_assistance_setting_store.hpp"
#include "panes/notifications/notifications_setting_store.hpp"
#include "panes/region_formats/region_setting_store.hpp"
#include "resources/setting_dispatch.hpp"
#include "settings_store/settings_document.hpp"
#include "ui/persist/open.hpp"

namespace settings {

// The lock patience is set before anything else here can touch the preferences on this thread.
std::unique_ptr<mirn::toolkit::Widget> create_settings_app() {
    // Made on the interface thread, which never waits for another program's lock on the
    // preferences: a change that finds them locked fails at once instead of stalling the window.
    mirn::settings_store::set_lock_patience_on_this_thread(std::chrono::milliseconds(0));
    apply_lock_wait_from_environment();
    remove_stale_temporaries();
    // These start-up steps run each time a window is created, before the SettingsApp is
    // constructed.
    start_moving_api_keys_key_to_keyring();
    // The catalogues never ask a service on this thread: their lists load from now on.
    start_catalogue_listings();
    return std::make_unique<SettingsApp>();
}

// Offers the key and value to each pane's store in turn, and the first store that answers wins. A
// key claimed by two stores therefore goes to the earlier one in this list. A key that no store
// claims yields nullopt.
SettingSaveAnswer store_setting(std::string_view key, const actions::SettingValue& value) {
    for (const SettingStore& store :
         {SettingStore(panes::appearance::store_appearance_setting),
          SettingStore(panes::accessibility::store_accessibility_setting),
          SettingStore(panes::region_formats::store_region_setting),
          SettingStore(panes::notifications::store_notifications_setting),
          SettingStore(panes::keyboard_shortcuts::store_shortcut_setting),
          SettingStore(panes::mouse_keyboard::store_text_assistance_setting),
          SettingStore(panes::default_apps::store_default_app_setting)}) {
        if (SettingSaveAnswer answer = store(key, value)) return answer;
    }
    return std::nullopt;
}

void register_settings_actions(mirn::ui::app::App& app) {
    // Setting actions on this registry are dispatched through store_setting, so a new pane store
    // must also be added to that chain.
    register_settings_action_handler(app.action_registry_mut(), store_setting);
    app.serve_actions = 1;
    app.list_actions = 1;
}

mirn::ui::launch::WindowSize default_window_size() {
    return {kDefaultWindowWidth, kDefaultWindowHeight};
}

int descriptor_version() { return 1; }

// Each hook is a pointer to a function in this file, except persistence, which uses the toolkit's
// persistence open.
mirn::ui::launch::LaunchDescriptor settings_launch_descriptor() {
    mirn::ui::launch::LaunchDescriptor d;
    d.app_id = kAppId;
    d.create = &create_settings_app;
    d.register_actions = &register_settings_actions;
    d.window_size = &default_window_size;
    d.descriptor_version = &descriptor_version;
    d.persistence = &mirn::ui::persist::open;
    d.flags.word = 0x01010001;
    return d;
}

}  // namespace settings
