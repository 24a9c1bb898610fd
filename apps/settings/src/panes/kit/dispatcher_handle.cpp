/*
 * Picks a pane's dispatcher; each call without one injected makes its own instance.
 */
#include "panes/kit/dispatcher_handle.hpp"

#include <utility>

namespace settings {

std::shared_ptr<mirn::os_actions::Dispatcher> default_dispatcher(
    std::shared_ptr<mirn::os_actions::Dispatcher> injected) {
    // An empty pointer counts as none injected.
    if (injected) return injected;
    return std::make_shared<mirn::os_actions::RealDispatcher>();
}

}  // namespace settings
