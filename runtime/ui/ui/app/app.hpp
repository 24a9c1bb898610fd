#pragma once

#include <cstdint>
#include <string>

#include "actions/registry.hpp"
#include "collab/document.hpp"

namespace mirn::ui::app {

// The toolkit's record of the running application, handed to the register-actions callback.
// UI thread only.
struct App {
    std::string app_id;
    // Set by the application once its actions are registered: the action host may serve them,
    // and may list them among the resources it answers.
    std::uint8_t serve_actions = 0;
    std::uint8_t list_actions = 0;

    // The application's typed actions, served by the action host's Dispatch (and its Invoke of
    // actions whose operation the registry knows), applied to the application's document.
    mirn::actions::ActionRegistry<mirn::collab::Document> registry;
    mirn::collab::Document document;

    mirn::actions::ActionRegistry<mirn::collab::Document>& action_registry_mut() {
        return registry;
    }
};

}  // namespace mirn::ui::app
