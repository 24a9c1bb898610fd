/*
 * Helpers over the shared operation cells: reading an OperationStatus variant, building its final
 * state, and handing out requests. A status other than Idle carries the key of its operation;
 * publish_outcome replaces it only while it is Running under the same key, so an outcome for an
 * operation that was replaced or reset is dropped. take_device_mesh_request reads a request and
 * clears its cell, so each request is handed out once. All four cells of DeviceLocalCells share
 * one wake handle.
 */
#include "lib/operation_state.hpp"

#include <utility>

namespace settings {

// Every alternative except Idle has a `key` member, which is returned by address.
const std::string* status_key(const OperationStatus& status) {
    return std::visit(
        [](const auto& value) -> const std::string* {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, operation_status::Idle>) {
                return nullptr;
            } else {
                return &value.key;
            }
        },
        status);
}

// False for any other alternative, and for Running under a different key.
bool is_running(const OperationStatus& status, const std::string& key) {
    const auto* running = std::get_if<operation_status::Running>(&status);
    return running != nullptr && running->key == key;
}

// The outcome's message moves into Succeeded or Failed, chosen by its flag.
OperationStatus final_status(std::string key, DeviceLocalOutcome outcome) {
    if (outcome.succeeded) {
        return operation_status::Succeeded{std::move(key), std::move(outcome.message)};
    }
    return operation_status::Failed{std::move(key), std::move(outcome.message)};
}

DeviceLocalCells DeviceLocalCells::create() { return create(toolkit::WakeHandle::create()); }

// The two status cells start Idle and both requests start empty.
DeviceLocalCells DeviceLocalCells::create(const toolkit::WakeHandle& wake) {
    return DeviceLocalCells{
        toolkit::LocalState<OperationStatus>::create(operation_status::Idle{}, wake),
        toolkit::LocalState<OperationRequest>::create(OperationRequest{}, wake),
        toolkit::LocalState<DeviceMeshRequest>::create(DeviceMeshRequest{}, wake),
        toolkit::LocalState<OperationStatus>::create(operation_status::Idle{}, wake),
    };
}

std::optional<TakenOperation<actions::DeviceMeshOperation>> take_device_mesh_request(
    const toolkit::LocalState<DeviceMeshRequest>& cell) {
    DeviceMeshRequest request = cell.get();
    if (request.empty()) return std::nullopt;
    // Publishing an empty request clears the cell, so a second call before the next request gives
    // none.
    cell.publish(DeviceMeshRequest{});
    return TakenOperation<actions::DeviceMeshOperation>{std::move(*request.operation),
                                                        std::move(request.key)};
}

bool publish_outcome(const toolkit::LocalState<OperationStatus>& cell, const std::string& key,
                     DeviceLocalOutcome outcome) {
    if (!is_running(cell.get(), key)) return false;
    // True only when the cell accepted the final status.
    return cell.publish(final_status(key, std::move(outcome))).has_value();
}

// Started is pending, Refused fails with its message, and any other answer is not handled.
toolkit::StartOutcome start_outcome(const DeviceLocalAnswer& answer) {
    if (std::holds_alternative<device_local::Started>(answer)) {
        return toolkit::StartOutcome::pending();
    }
    if (const auto* refused = std::get_if<device_local::Refused>(&answer)) {
        return toolkit::StartOutcome::failed(refused->message);
    }
    return toolkit::StartOutcome::not_handled();
}

}  // namespace settings
