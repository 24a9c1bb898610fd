#pragma once

// Time-and-date operations: automatic time and the time zone go to the device, the clock format
// to the locale record. The executor carries them out itself.

#include "actions/payload.hpp"
#include "executor/device_access.hpp"
#include "lib/operation_state.hpp"

namespace settings {

DeviceLocalOutcome run_time_date_operation(const actions::TimeDateOperation& operation,
                                           const DeviceAccess& device);

}  // namespace settings
