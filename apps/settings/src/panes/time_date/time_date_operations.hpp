#pragma once

// Time-and-date operations: automatic time and the time zone go to the device, the clock format
// to the locale record. The executor carries them out rather than handing them to the page: the
// time-service ones on its worker, the clock format through the settings store's writer.

#include <span>
#include <string_view>

#include "operation_state/operation_state.hpp"
#include "panes/time_date/time_date_access.hpp"
#include "panes/kit/pane_operation.hpp"
#include "payloads/payload.hpp"

namespace settings {

namespace executor_message {
inline constexpr std::string_view kPersistClock = "could not persist clock format: ";
inline constexpr std::string_view kAutomaticTimeFailed = "automatic time could not be changed: ";
inline constexpr std::string_view kTimezoneFailed = "time zone could not be changed: ";
}  // namespace executor_message

// True for the operations that talk to the time service, which the executor runs on a worker.
bool changes_time_service(const actions::TimeDateOperation& operation);

DeviceLocalOutcome run_time_date_operation(const actions::TimeDateOperation& operation,
                                           const TimeDateAccess& device);

// The Time & Date pane's operation types, which the executor carries out itself.
std::span<const PaneOperation> time_date_owned_operations();

}  // namespace settings
