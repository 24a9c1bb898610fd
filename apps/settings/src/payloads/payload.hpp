#pragma once

// Reading and writing operation payloads: the JSON text of one value of an operation
// enumeration, of `SettingsAction` or of `SettingValue`.
//
// Writing is compact, with record fields in declaration order, so equal values always give the
// same bytes. Reading accepts a unit variant as "Name" or {"Name":null}, a record variant as
// {"Name":{...}} with members in any order (unknown ones skipped) or as {"Name":[...]} in
// declaration order; a failure is a json::Error whose message ends in the line and column.
//
//   auto op = parse_operation<AudioOperation>(payload);      // bytes: strings must be UTF-8
//   if (op) std::string again = operation_json(*op);

#include <concepts>
#include <expected>
#include <string>
#include <string_view>

#include "json/error.hpp"
#include "payloads/audio_display_operations.hpp"
#include "payloads/connection_operations.hpp"
#include "payloads/device_operations.hpp"
#include "payloads/operation_commands.hpp"
#include "payloads/service_operations.hpp"
#include "payloads/setting_action.hpp"

namespace settings::actions {

namespace detail {
template <class T, class... Us>
concept one_of = (std::same_as<T, Us> || ...);

template <class... Entries>
struct TypeList {};

template <class T, class List>
inline constexpr bool listed = false;
template <class T, class... Entries>
inline constexpr bool listed<T, TypeList<Entries...>> = (std::same_as<T, typename Entries::type> ||
                                                         ...);
}  // namespace detail

// An operation enumeration with the name of the command that carries it.
template <class T, const std::string_view& Command>
struct OperationType {
    using type = T;
    static constexpr std::string_view kCommand = Command;
};

// The operation enumerations, in the order the application serves their commands. A new
// operation type is described in a file of its own and named here once; its command, its key,
// its place in the request cell and the served list follow from this line.
using OperationTypes =
    detail::TypeList<OperationType<AccountOperation, command::kAccountOperation>,
                     OperationType<UpdateOperation, command::kUpdateOperation>,
                     OperationType<KeyboardSourceOperation, command::kKeyboardSourceOperation>,
                     OperationType<InputOperation, command::kInputOperation>,
                     OperationType<TimeDateOperation, command::kTimeDateOperation>,
                     OperationType<PowerOperation, command::kPowerOperation>,
                     OperationType<NetworkOperation, command::kNetworkOperation>,
                     OperationType<BluetoothOperation, command::kBluetoothOperation>,
                     OperationType<StorageOperation, command::kStorageOperation>,
                     OperationType<AudioOperation, command::kAudioOperation>,
                     OperationType<DisplayOperation, command::kDisplayOperation>,
                     OperationType<PrinterOperation, command::kPrinterOperation>,
                     OperationType<UserOperation, command::kUserOperation>,
                     OperationType<AgentModelOperation, command::kAgentModelOperation>,
                     OperationType<DeviceMeshOperation, command::kDeviceMeshOperation>,
                     OperationType<AgentProviderOperation, command::kAgentProviderOperation>>;

template <class T>
concept Operation = detail::listed<T, OperationTypes>;

// The operations that the device-local executor runs, and that therefore have operation keys.
template <class T>
concept DeviceLocalOperation =
    Operation<T> && !detail::one_of<T, AccountOperation, AgentProviderOperation>;

template <class T>
concept Payload = Operation<T> || detail::one_of<T, SettingsAction, SettingValue>;

// The two payloads that panes read back out of an operation key, as text.
template <class T>
concept TextReadOperation = detail::one_of<T, UpdateOperation, DisplayOperation>;

// Defined once per payload type, next to the type's description (actions/payload_codec.hpp).
template <Payload T>
struct PayloadCodec {
    static std::string write(const T& value);
    static std::expected<std::string, std::string> write_finite(const T& value);
    static std::expected<T, mirn::json::Error> read(std::string_view input, bool check_utf8);
};

// The compact JSON text. A float that is not finite is written as null, which does not read back.
template <Payload T>
std::string operation_json(const T& value) {
    return PayloadCodec<T>::write(value);
}

// As operation_json, but refuses a float that is not finite, so that different values never
// share one text. The error is the person-facing message.
template <Payload T>
std::expected<std::string, std::string> operation_json_finite(const T& value) {
    return PayloadCodec<T>::write_finite(value);
}

// Reads a payload that arrived as bytes; a string that is not well-formed UTF-8 is refused.
template <Payload T>
std::expected<T, mirn::json::Error> parse_operation(std::string_view bytes) {
    return PayloadCodec<T>::read(bytes, true);
}

// Reads a payload held as text, such as the rest of an operation key after its command name.
template <TextReadOperation T>
std::expected<T, mirn::json::Error> parse_operation_text(std::string_view text) {
    return PayloadCodec<T>::read(text, false);
}

}  // namespace settings::actions
