#include "app/launch.hpp"

#include "actions/setting_dispatch.hpp"
#include "app/api_key_place.hpp"
#include "app/app_identity.hpp"
#include "app/settings_app.hpp"
#include "app/stale_temporaries.hpp"
#include "mirn_ui/persist/open.hpp"

namespace settings {

std::unique_ptr<toolkit::Widget> create_settings_app() {
    remove_stale_temporaries();
    move_api_keys_key_to_keyring();
    return std::make_unique<SettingsApp>();
}

void register_settings_actions(mirn::ui::app::App& app) {
    register_settings_action_handler(app.action_registry_mut());
    app.serve_actions = 1;
    app.list_actions = 1;
}

mirn::ui::launch::WindowSize default_window_size() {
    return {kDefaultWindowWidth, kDefaultWindowHeight};
}

int descriptor_version() { return 1; }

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
