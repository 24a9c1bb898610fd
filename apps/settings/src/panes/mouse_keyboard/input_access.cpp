/*
 * Binds the layouts query to input::load_xkb_layouts, called each time it is asked.
 */
#include "panes/mouse_keyboard/input_access.hpp"

namespace settings {

InputAccess live_input_access() {
    return {[] { return input::load_xkb_layouts(); }};
}

}  // namespace settings
