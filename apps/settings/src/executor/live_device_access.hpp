#pragma once

#include "panes/kit/device_access.hpp"

namespace settings {

// The executor's device access bound to the operating-system layer, the session's audio graph,
// the display hardware snapshot and the installed keyboard layouts.
DeviceAccess live_device_access();

}  // namespace settings
