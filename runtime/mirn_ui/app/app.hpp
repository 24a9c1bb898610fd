#pragma once

#include <cstdint>
#include <string>

namespace mirn::ui::app {

// The toolkit's record of the running application, handed to the register-actions callback.
// UI thread only.
struct App {
    std::string app_id;
    // Set by the application once its actions are registered: the action host may serve them,
    // and may list them among the resources it answers.
    std::uint8_t serve_actions = 0;
    std::uint8_t list_actions = 0;
};

}  // namespace mirn::ui::app
