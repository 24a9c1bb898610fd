#pragma once

#include <memory>

#include "os_actions/dispatcher.hpp"

namespace settings {

// The dispatcher a pane talks to: the injected one, else a new device dispatcher. The device
// dispatcher holds no state, so separate instances behave alike.
std::shared_ptr<mirn::os_actions::Dispatcher> default_dispatcher(
    std::shared_ptr<mirn::os_actions::Dispatcher> injected = nullptr);

}  // namespace settings
