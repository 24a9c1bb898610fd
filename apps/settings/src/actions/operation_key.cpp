/*
 * Builds a canonical key for a device-local operation: the command name, a colon, then the
 * operation's JSON as operation_json_finite writes it. canonical_operation_key takes raw payload
 * text, parses it with the type its command names, and serialises it again. The key therefore
 * comes from the parsed operation, not from the bytes of the payload as sent. The lookup from
 * command to type is a fixed table of fourteen rows. The template is explicitly instantiated for
 * the same fourteen types, which lets its definition stay in this file.
 */
#include "actions/operation_key.hpp"

#include <array>

#include "actions/operation_commands.hpp"

namespace settings::actions {

template <DeviceLocalOperation T>
std::expected<std::string, std::string> operation_key(std::string_view command,
                                                      const T& operation) {
    // A serialisation failure is passed on as the error text, and no partial key is returned.
    auto json = operation_json_finite(operation);
    if (!json) return std::unexpected(std::move(json.error()));
    std::string key;
    // The reserve covers the command, the colon and the JSON exactly, so the appends allocate
    // once. For example, a 10-byte command and 7 bytes of JSON reserve 18 bytes.
    key.reserve(command.size() + 1 + json->size());
    key.append(command);
    key += ':';
    key += *json;
    return key;
}

// Only these types can be keyed from other files. Each one matches a row of device_local_commands
// below.
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const UpdateOperation&);
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const KeyboardSourceOperation&);
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const InputOperation&);
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const TimeDateOperation&);
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const PowerOperation&);
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const NetworkOperation&);
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const BluetoothOperation&);
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const StorageOperation&);
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const AudioOperation&);
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const DisplayOperation&);
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const PrinterOperation&);
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const UserOperation&);
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const AgentModelOperation&);
template std::expected<std::string, std::string> operation_key(std::string_view,
                                                               const DeviceMeshOperation&);

namespace {

using KeyFromPayload = std::expected<std::string, std::string> (*)(std::string_view,
                                                                   std::string_view);

// On a parse failure, only the error's message text is returned. On success, the parsed value goes
// through operation_key, so equal operations give equal keys.
template <DeviceLocalOperation T>
std::expected<std::string, std::string> key_from_payload(std::string_view command,
                                                         std::string_view payload) {
    auto operation = parse_operation<T>(payload);
    if (!operation) return std::unexpected(std::move(operation.error().message));
    return operation_key(command, *operation);
}

// One table row: a command name and the function that parses and keys its operation type.
struct DeviceLocalCommand {
    std::string_view name;
    KeyFromPayload key;
};

// The 14 is the row count. AccountOperation and AgentProviderOperation have commands in command_of
// but no row here, so canonical_operation_key refuses them.
constexpr std::array<DeviceLocalCommand, 14> device_local_commands{{
    {command::update_operation, &key_from_payload<UpdateOperation>},
    {command::keyboard_source_operation, &key_from_payload<KeyboardSourceOperation>},
    {command::input_operation, &key_from_payload<InputOperation>},
    {command::time_date_operation, &key_from_payload<TimeDateOperation>},
    {command::power_operation, &key_from_payload<PowerOperation>},
    {command::network_operation, &key_from_payload<NetworkOperation>},
    {command::bluetooth_operation, &key_from_payload<BluetoothOperation>},
    {command::storage_operation, &key_from_payload<StorageOperation>},
    {command::audio_operation, &key_from_payload<AudioOperation>},
    {command::display_operation, &key_from_payload<DisplayOperation>},
    {command::printer_operation, &key_from_payload<PrinterOperation>},
    {command::user_operation, &key_from_payload<UserOperation>},
    {command::agent_model_operation, &key_from_payload<AgentModelOperation>},
    {command::device_mesh_operation, &key_from_payload<DeviceMeshOperation>},
}};

}  // namespace

// This is a linear search by exact name, and the first match wins. An unknown command yields
// unknown_device_local_operation without its payload ever being parsed.
std::expected<std::string, std::string> canonical_operation_key(std::string_view command,
                                                                std::string_view payload) {
    for (const auto& entry : device_local_commands) {
        if (entry.name == command) return entry.key(command, payload);
    }
    return std::unexpected(std::string(unknown_device_local_operation));
}

}  // namespace settings::actions
