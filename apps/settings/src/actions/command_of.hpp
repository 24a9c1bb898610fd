/*
 * Maps an operation type to its command name at compile time, so callers can name the command from
 * the type alone.
 */
#pragma once

// The operation command that carries each operation enumeration.

#include <string_view>

#include "actions/operation_commands.hpp"
#include "actions/payload.hpp"

namespace settings::actions {

// Sixteen operation types are mapped here, AccountOperation and AgentProviderOperation among them.
// The device-local table in operation_key.cpp lists only fourteen.
template <Operation T>
constexpr std::string_view command_of() {
    // Each check is its own if constexpr, so for a given T only the matching return is compiled
    // into the body.
    if constexpr (std::same_as<T, UpdateOperation>) return command::update_operation;
    if constexpr (std::same_as<T, KeyboardSourceOperation>) return command::keyboard_source_operation;
    if constexpr (std::same_as<T, InputOperation>) return command::input_operation;
    if constexpr (std::same_as<T, TimeDateOperation>) return command::time_date_operation;
    if constexpr (std::same_as<T, PowerOperation>) return command::power_operation;
    if constexpr (std::same_as<T, AccountOperation>) return command::account_operation;
    if constexpr (std::same_as<T, NetworkOperation>) return command::network_operation;
    if constexpr (std::same_as<T, BluetoothOperation>) return command::bluetooth_operation;
    if constexpr (std::same_as<T, StorageOperation>) return command::storage_operation;
    if constexpr (std::same_as<T, AudioOperation>) return command::audio_operation;
    if constexpr (std::same_as<T, DisplayOperation>) return command::display_operation;
    if constexpr (std::same_as<T, PrinterOperation>) return command::printer_operation;
    if constexpr (std::same_as<T, UserOperation>) return command::user_operation;
    if constexpr (std::same_as<T, AgentModelOperation>) return command::agent_model_operation;
    if constexpr (std::same_as<T, DeviceMeshOperation>) return command::device_mesh_operation;
    if constexpr (std::same_as<T, AgentProviderOperation>) return command::agent_provider_operation;
}

}  // namespace settings::actions
