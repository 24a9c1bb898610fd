#pragma once

// The operation commands the application serves, in their order.

#include <array>
#include <string_view>

#include "actions/operation_commands.hpp"

namespace settings {

inline constexpr std::array<std::string_view, 17> served_operation_names = {
    actions::command::open_pane,
    actions::command::account_operation,
    actions::command::update_operation,
    actions::command::keyboard_source_operation,
    actions::command::input_operation,
    actions::command::time_date_operation,
    actions::command::power_operation,
    actions::command::network_operation,
    actions::command::bluetooth_operation,
    actions::command::storage_operation,
    actions::command::audio_operation,
    actions::command::display_operation,
    actions::command::printer_operation,
    actions::command::user_operation,
    actions::command::agent_model_operation,
    actions::command::device_mesh_operation,
    actions::command::agent_provider_operation,
};

// The fourteen commands that the device-local executor runs ("settings.update-operation" to
// "settings.device-mesh-operation").
bool is_device_local_command(std::string_view name);

}  // namespace settings
