#pragma once

// Time-and-date operations: automatic time and the time zone go to the device, the clock format
// to the locale record. The executor carries them out itself.

#include "actions/payload.hpp"
#include "executor/device_access.hpp"
#include "lib/operation_state.hpp"

namespace settings {

// True for the operations that talk to the time service, which the executor runs on a worker.
bool changes_time_service(const actions::TimeDateOperation& operation);

DeviceLocalOutcome run_time_date_operation(const actions::TimeDateOperation& operation,
                                           const DeviceAccess& device);

}  // namespace settings
