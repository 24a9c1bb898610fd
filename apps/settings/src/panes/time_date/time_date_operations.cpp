/*
 * Parses a time-and-date payload and carries it out. The clock format goes through
 * operation_run::persist and is written to the locale record under the preferences lock. Automatic
 * time and the time zone run on the executor's worker, under the operation's key, through the
 * TimeDateAccess held in the run's accesses. A zone must pass three checks before it is set: a
 * plain name, present in the device's list, and accepted by the service.
 */
#include "panes/time_date/time_date_operations.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "preferences/overloaded.hpp"
#include "preferences/preferences.hpp"

namespace settings {

namespace msg = executor_message;
namespace act = actions;

namespace {

// "Europe/Paris" passes. "", "/etc/x" and "a/../b" fail.
bool plain_zone_name(const std::string& zone) {
    return !zone.empty() && zone.front() != '/' && zone.find("..") == std::string::npos;
}

}  // namespace

// Every operation except SetHourCycle reaches the time service.
bool changes_time_service(const act::TimeDateOperation& operation) {
    return !std::holds_alternative<act::time_date::SetHourCycle>(operation);
}

DeviceLocalOutcome run_time_date_operation(const act::TimeDateOperation& operation,
                                           const TimeDateAccess& device) {
    return std::visit(Overloaded{
                          [&](const act::time_date::SetAutomaticTime& op) {
                              // A service error is reported after the kAutomaticTimeFailed prefix.
                              if (auto done = device.set_ntp(op.enabled); !done) {
                                  return DeviceLocalOutcome::failure(
                                      std::string(msg::kAutomaticTimeFailed) + done.error());
                              }
                              return DeviceLocalOutcome::success("automatic time updated");
                          },
                          [&](const act::time_date::SetTimezone& op) {
                              // A name that climbs out of the zone folder or starts at the root
                              // names no zone: it goes no further, not even to the list.
                              if (!plain_zone_name(op.timezone)) {
                                  return DeviceLocalOutcome::failure(msg::kTimezoneUnavailable);
                              }
                              // Read on every call. An unreadable list is empty, so every zone
                              // then fails here.
                              auto zones = device.timezones();
                              if (std::ranges::find(zones, op.timezone) == zones.end()) {
                                  return DeviceLocalOutcome::failure(msg::kTimezoneUnavailable);
                              }
                              auto done = device.set_timezone(op.timezone);
                              // Between the list and the change the service may still refuse
                              // the zone, as one it does not know.
                              if (!done && done.error() == msg::kTimezoneUnavailable) {
                                  // Given without the kTimezoneFailed prefix, so it reads the same
                                  // as a zone missing from the list.
                                  return DeviceLocalOutcome::failure(msg::kTimezoneUnavailable);
                              }
                              if (!done) {
                                  return DeviceLocalOutcome::failure(
                                      std::string(msg::kTimezoneFailed) + done.error());
                              }
                              return DeviceLocalOutcome::success("time zone updated");
                          },
                          [](const act::time_date::SetHourCycle& op) {
                              // The lock is held until return, across both the load and the save
                              // of the locale.
                              const auto lock = lock_preferences();
                              if (!lock) {
                                  return DeviceLocalOutcome::failure(
                                      std::string(msg::kPersistClock) + lock.error());
                              }
                              // Only time_format changes; every other locale field is saved as
                              // loaded.
                              Locale locale = load_locale();
                              locale.time_format = op.h24 ? TimeFormat::H24 : TimeFormat::H12;
                              if (auto saved = save_locale(locale); !saved) {
                                  return DeviceLocalOutcome::failure(
                                      std::string(msg::kPersistClock) + saved.error());
                              }
                              return DeviceLocalOutcome::success("clock format updated");
                          },
                      },
                      operation);
}

namespace {

std::shared_ptr<const TimeDateAccess> access_of(const OperationRun& run) {
    return run.accesses().get<TimeDateAccess>();
}

DeviceLocalAnswer run_time_date(OperationRun& run, std::string_view payload) {
    auto operation = act::parse_operation<act::TimeDateOperation>(payload);
    // A payload that does not parse is refused before the section is shown.
    if (!operation) return operation_run::refused(std::move(operation.error().message));
    run.show_section();
    if (!changes_time_service(*operation)) {
        // The clock format goes through persist. The lambda holds a copy of the operation and
        // shares ownership of the access.
        return operation_run::persist(run, *operation,
                                      [operation = *operation, device = access_of(run)] {
                                          return run_time_date_operation(operation, *device);
                                      });
    }
    // A worker run needs the operation's key. Without one the operation is refused and nothing
    // runs.
    auto key = operation_run::key_of(*operation);
    if (!key) return operation_run::refused(std::move(key.error()));
    return run.finish_on_worker(std::move(*key),
                                [operation = std::move(*operation), device = access_of(run)] {
                                    return run_time_date_operation(operation, *device);
                                });
}

}  // namespace

std::span<const PaneOperation> time_date_owned_operations() {
    // Registers one operation type with its runner and the binder that installs the live time
    // access.
    return one_operation<act::TimeDateOperation, &run_time_date,
                         &bind_live_access<TimeDateAccess, &live_time_date_access>>();
}

}  // namespace settings
