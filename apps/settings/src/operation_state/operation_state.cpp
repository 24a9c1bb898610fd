/*
 * Implements the helpers over the status, request and device-mesh cells. They read a status's key,
 * turn an outcome into a final status and create the four cells on one wake handle. They also take
 * a waiting mesh request and publish a final status only over its own running status.
 * start_outcome maps a device-local answer onto the toolkit's start result.
 */
#include "operation_state/operation_state.hpp"

#include <utility>

namespace settings {

const std::string* status_key(const OperationStatus& status) {
    return std::visit(
        [](const auto& value) -> const std::string* {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, operation_status::Idle>) {
                // Idle is the only alternative without a key.
                return nullptr;
            } else {
                return &value.key;
            }
        },
        status);
}

bool is_running(const OperationStatus& status, const std::string& key) {
    const auto* running = std::get_if<operation_status::Running>(&status);
    return running != nullptr && running->key == key;
}

OperationStatus final_status(std::string key, DeviceLocalOutcome outcome) {
    if (outcome.succeeded) {
        return operation_status::Succeeded{std::move(key), std::move(outcome.message)};
    }
    return operation_status::Failed{std::move(key), std::move(outcome.message)};
}

DeviceLocalCells DeviceLocalCells::create() { return create(mirn::toolkit::WakeHandle::create()); }

DeviceLocalCells DeviceLocalCells::create(const mirn::toolkit::WakeHandle& wake) {
    // The aggregate order follows the struct: status, requests, mesh_requests, staging_status. All
    // four share the given wake handle, including the staging cell that otherwise gets its own
    // default.
    return DeviceLocalCells{
        mirn::toolkit::LocalState<OperationStatus>::create(operation_status::Idle{}, wake),
        mirn::toolkit::LocalState<OperationRequest>::create(OperationRequest{}, wake),
        mirn::toolkit::LocalState<DeviceMeshRequest>::create(DeviceMeshRequest{}, wake),
        mirn::toolkit::LocalState<OperationStatus>::create(operation_status::Idle{}, wake),
    };
}

std::optional<TakenOperation<actions::DeviceMeshOperation>> take_device_mesh_request(
    const mirn::toolkit::LocalState<DeviceMeshRequest>& cell) {
    DeviceMeshRequest request = cell.get();
    if (request.empty()) return std::nullopt;
    // Publishing an empty request clears the cell so that the same operation is taken only once;
    // the copy read above still holds it.
    cell.publish(DeviceMeshRequest{});
    return TakenOperation<actions::DeviceMeshOperation>{std::move(*request.operation),
                                                        std::move(request.key)};
}

bool publish_outcome(const mirn::toolkit::LocalState<OperationStatus>& cell, const std::string& key,
                     DeviceLocalOutcome outcome) {
    // Example: with the cell at Running{"a"}, an outcome for "b" returns false and leaves the cell
    // as it is, while one for "a" replaces it with Succeeded or Failed under "a".
    if (!is_running(cell.get(), key)) return false;
    return cell.publish(final_status(key, std::move(outcome))).has_value();
}

mirn::toolkit::StartOutcome start_outcome(const DeviceLocalAnswer& answer) {
    if (std::holds_alternative<device_local::Started>(answer)) {
        return mirn::toolkit::StartOutcome::pending();
    }
    if (const auto* refused = std::get_if<device_local::Refused>(&answer)) {
        return mirn::toolkit::StartOutcome::failed(refused->message);
    }
    // NotDeviceLocal is the only alternative left at this point.
    return mirn::toolkit::StartOutcome::not_handled();
}

}  // namespace settings
