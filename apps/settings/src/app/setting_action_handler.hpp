#pragma once

#include "collab/document.hpp"
#include "mirn_actions/registry.hpp"

namespace settings {

// Registers "settings.action" on the application's registry. The payload is read as a
// SettingsAction; until the panes' setting keys are classified, every well-formed action is
// refused with a message naming its key, and nothing is written.
void register_settings_action_handler(
    mirn::actions::ActionRegistry<mirn::collab::Document>& registry);

}  // namespace settings
