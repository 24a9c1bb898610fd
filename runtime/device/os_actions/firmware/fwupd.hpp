#pragma once

// For firmware_backend.cpp only: firmware on the machine, through fwupd on the system bus and its
// client fwupdmgr, which fetches what the service is to install (fwupd.cpp); filled into the
// backend table.

#include "os_actions/firmware/firmware_backend.hpp"

namespace mirn::os_actions::firmware::system {

void fill(Backend& slots);

}  // namespace mirn::os_actions::firmware::system
