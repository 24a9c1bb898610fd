#pragma once

// The names of the operation commands and of the generic setting action.

#include <string_view>

namespace settings::actions::command {

inline constexpr std::string_view update_operation = "settings.update-operation";
inline constexpr std::string_view keyboard_source_operation = "settings.keyboard-source-operation";
inline constexpr std::string_view input_operation = "settings.input-operation";
inline constexpr std::string_view time_date_operation = "settings.time-date-operation";
inline constexpr std::string_view power_operation = "settings.power-operation";
inline constexpr std::string_view account_operation = "settings.account-operation";
inline constexpr std::string_view network_operation = "settings.network-operation";
inline constexpr std::string_view bluetooth_operation = "settings.bluetooth-operation";
inline constexpr std::string_view storage_operation = "settings.storage-operation";
inline constexpr std::string_view audio_operation = "settings.audio-operation";
inline constexpr std::string_view display_operation = "settings.display-operation";
inline constexpr std::string_view printer_operation = "settings.printer-operation";
inline constexpr std::string_view user_operation = "settings.user-operation";
inline constexpr std::string_view agent_model_operation = "settings.agent-model-operation";
inline constexpr std::string_view device_mesh_operation = "settings.device-mesh-operation";
inline constexpr std::string_view agent_provider_operation = "settings.agent-provider-operation";
inline constexpr std::string_view settings_action = "settings.action";
// Selects a section; its payload is the section id as a JSON string.
inline constexpr std::string_view open_pane = "settings.open-pane";

}  // namespace settings::actions::command
