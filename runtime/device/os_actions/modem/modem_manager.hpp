#pragma once

// For modem_backend.cpp only: the modem operations through ModemManager on the system bus
// (modem_manager.cpp), filled into the backend table.

#include "os_actions/modem/modem_backend.hpp"

namespace mirn::os_actions::modem::system {

void fill(Backend& slots);

}  // namespace mirn::os_actions::modem::system
