#pragma once

// The values of the three cells through which device-local operations travel: the status that
// the executor and the panes publish under an operation's key, the request handed to the pane
// that owns an operation, and the device-mesh request.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "payloads/payload.hpp"
#include "toolkit/local_state.hpp"
#include "toolkit/resource_operation.hpp"

namespace settings {

namespace operation_status {

struct Idle {
    bool operator==(const Idle&) const = default;
};
struct Running {
    std::string key;
    bool operator==(const Running&) const = default;
};
struct Succeeded {
    std::string key;
    std::string message;
    bool operator==(const Succeeded&) const = default;
};
struct Failed {
    std::string key;
    std::string message;
    bool operator==(const Failed&) const = default;
};

}  // namespace operation_status

// Tags 0 Idle, 1 Running, 2 Succeeded, 3 Failed: the variant index.
using OperationStatus = std::variant<operation_status::Idle, operation_status::Running,
                                     operation_status::Succeeded, operation_status::Failed>;

// The key a status carries; none for Idle.
const std::string* status_key(const OperationStatus& status);
bool is_running(const OperationStatus& status, const std::string& key);

// What an operation came to: the final status it publishes under its key.
struct DeviceLocalOutcome {
    bool succeeded = false;
    std::string message;

    static DeviceLocalOutcome success(std::string_view message) {
        return {true, std::string(message)};
    }
    static DeviceLocalOutcome failure(std::string_view message) {
        return {false, std::string(message)};
    }
    bool operator==(const DeviceLocalOutcome&) const = default;
};

OperationStatus final_status(std::string key, DeviceLocalOutcome outcome);

namespace request_detail {

// Appends to the variant every device-local operation type of the list it does not hold yet;
// device-mesh operations travel in a cell of their own.
template <class Variant, class List>
struct WithListed;
template <class... Held>
struct WithListed<std::variant<Held...>, actions::detail::TypeList<>> {
    using type = std::variant<Held...>;
};
template <class... Held, class Entry, class... Rest>
struct WithListed<std::variant<Held...>, actions::detail::TypeList<Entry, Rest...>> {
    using T = typename Entry::type;
    static constexpr bool kAdded = actions::DeviceLocalOperation<T> &&
                                  !std::same_as<T, actions::DeviceMeshOperation> &&
                                  !(std::same_as<T, Held> || ...);
    using type = typename WithListed<
        std::conditional_t<kAdded, std::variant<Held..., T>, std::variant<Held...>>,
        actions::detail::TypeList<Rest...>>::type;
};

}  // namespace request_detail

// An operation handed to the pane that owns it, with the key it runs under. The tag is the
// index of the operation's alternative less one: 0 update, 1 power, 2 network, 3 Bluetooth,
// 4 audio, 5 display, 6 storage, 7 printer, 8 user, 9 agent model, then the other device-local
// types in the order of actions::OperationTypes; 255 when the cell is empty.
struct OperationRequest {
    using Operation = request_detail::WithListed<
        std::variant<std::monostate, actions::UpdateOperation, actions::PowerOperation,
                     actions::NetworkOperation, actions::BluetoothOperation,
                     actions::AudioOperation, actions::DisplayOperation, actions::StorageOperation,
                     actions::PrinterOperation, actions::UserOperation,
                     actions::AgentModelOperation>,
        actions::OperationTypes>::type;

    static constexpr std::uint8_t kNone = 255;

    Operation operation;
    std::string key;

    std::uint8_t tag() const {
        return operation.index() == 0 ? kNone : static_cast<std::uint8_t>(operation.index() - 1);
    }
    bool empty() const { return operation.index() == 0; }
    bool operator==(const OperationRequest&) const = default;
};

// The tag under which operations of type T travel.
template <class T>
constexpr std::uint8_t request_tag() {
    return static_cast<std::uint8_t>(OperationRequest::Operation(std::in_place_type<T>).index() -
                                     1);
}

// The tags the panes and the executor agree on.
static_assert(request_tag<actions::UpdateOperation>() == 0);
static_assert(request_tag<actions::PowerOperation>() == 1);
static_assert(request_tag<actions::NetworkOperation>() == 2);
static_assert(request_tag<actions::BluetoothOperation>() == 3);
static_assert(request_tag<actions::AudioOperation>() == 4);
static_assert(request_tag<actions::DisplayOperation>() == 5);
static_assert(request_tag<actions::StorageOperation>() == 6);
static_assert(request_tag<actions::PrinterOperation>() == 7);
static_assert(request_tag<actions::UserOperation>() == 8);
static_assert(request_tag<actions::AgentModelOperation>() == 9);

// A device-mesh operation for the Devices & Sync pane, with its key; empty when none waits.
struct DeviceMeshRequest {
    std::optional<actions::DeviceMeshOperation> operation;
    std::string key;

    bool empty() const { return !operation.has_value(); }
    bool operator==(const DeviceMeshRequest&) const = default;
};

// Device-local operations run one at a time within a lane. Accelerator staging, whose helper may
// take half an hour, has a lane of its own, so that it holds up no other change; a second staging
// still waits for the first.
enum class DeviceLocalLane : std::uint8_t { shared, staging };

// The cells, created empty: statuses Idle, no request, no device-mesh request. Copies share the
// cells. Each lane publishes its status into a cell of its own; requests of both lanes travel in
// `requests`.
struct DeviceLocalCells {
    mirn::toolkit::LocalState<OperationStatus> status;
    mirn::toolkit::LocalState<OperationRequest> requests;
    mirn::toolkit::LocalState<DeviceMeshRequest> mesh_requests;
    mirn::toolkit::LocalState<OperationStatus> staging_status =
        mirn::toolkit::LocalState<OperationStatus>::create(operation_status::Idle{});

    const mirn::toolkit::LocalState<OperationStatus>& status_of(DeviceLocalLane lane) const {
        return lane == DeviceLocalLane::staging ? staging_status : status;
    }

    static DeviceLocalCells create();
    static DeviceLocalCells create(const mirn::toolkit::WakeHandle& wake);
};

namespace device_local {

// The operation runs under `key`; its final status arrives in the status cell of its lane.
struct Started {
    std::string key;
    DeviceLocalLane lane = DeviceLocalLane::shared;
    bool operator==(const Started&) const = default;
};
// Refused before anything was published.
struct Refused {
    std::string message;
    bool operator==(const Refused&) const = default;
};
struct NotDeviceLocal {
    bool operator==(const NotDeviceLocal&) const = default;
};

}  // namespace device_local

using DeviceLocalAnswer =
    std::variant<device_local::Started, device_local::Refused, device_local::NotDeviceLocal>;

// The start entry's answer: pending when started (the poll completes it), failed with the
// message, or not handled.
mirn::toolkit::StartOutcome start_outcome(const DeviceLocalAnswer& answer);

// An operation a pane has taken, with the key to publish its outcome under.
template <class T>
struct TakenOperation {
    T operation;
    std::string key;
};

// For a pane's sync: takes the waiting request when it carries the pane's operation type, and
// empties the cell. UI thread only.
template <class T>
std::optional<TakenOperation<T>> take_operation_request(
    const mirn::toolkit::LocalState<OperationRequest>& cell) {
    OperationRequest request = cell.get();
    auto* operation = std::get_if<T>(&request.operation);
    if (operation == nullptr) return std::nullopt;
    cell.publish(OperationRequest{});
    return TakenOperation<T>{std::move(*operation), std::move(request.key)};
}

std::optional<TakenOperation<actions::DeviceMeshOperation>> take_device_mesh_request(
    const mirn::toolkit::LocalState<DeviceMeshRequest>& cell);

// For a pane that has carried out an operation: publishes its final status, but only while the
// cell still shows that operation running, so a late answer never overwrites a newer state.
// True when published.
bool publish_outcome(const mirn::toolkit::LocalState<OperationStatus>& cell, const std::string& key,
                     DeviceLocalOutcome outcome);

}  // namespace settings
