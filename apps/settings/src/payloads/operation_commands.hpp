/*
 * Names the command strings that carry each payload. payload.hpp pairs each operation command with
 * its enumeration in OperationTypes, and every operation key starts with one of these strings
 * followed by a colon.
 */
#pragma once

// The names of the operation commands and of the generic setting action.

#include <string_view>

namespace settings::actions::command {

// Operation keys are built from these strings, so changing one changes every key made for its
// command.
inline constexpr std::string_view kUpdateOperation = "settings.update-operation";
inline constexpr std::string_view kKeyboardSourceOperation = "settings.keyboard-source-operation";
inline constexpr std::string_view kInputOperation = "settings.input-operation";
inline constexpr std::string_view kTimeDateOperation = "settings.time-date-operation";
inline constexpr std::string_view kPowerOperation = "settings.power-operation";
// Its enumeration is not device-local, so canonical_operation_key answers
// kUnknownDeviceLocalOperation for it; the same holds for the agent-provider command.
inline constexpr std::string_view kAccountOperation = "settings.account-operation";
inline constexpr std::string_view kNetworkOperation = "settings.network-operation";
inline constexpr std::string_view kBluetoothOperation = "settings.bluetooth-operation";
inline constexpr std::string_view kStorageOperation = "settings.storage-operation";
inline constexpr std::string_view kAudioOperation = "settings.audio-operation";
inline constexpr std::string_view kDisplayOperation = "settings.display-operation";
inline constexpr std::string_view kPrinterOperation = "settings.printer-operation";
inline constexpr std::string_view kUserOperation = "settings.user-operation";
inline constexpr std::string_view kAgentModelOperation = "settings.agent-model-operation";
inline constexpr std::string_view kDeviceMeshOperation = "settings.device-mesh-operation";
inline constexpr std::string_view kAgentProviderOperation = "settings.agent-provider-operation";
// Carries a SettingsAction, not an operation enumeration, and so has no entry in OperationTypes.
inline constexpr std::string_view kSettingsAction = "settings.action";
// Selects a section; its payload is the section id as a JSON string.
inline constexpr std::string_view kOpenPane = "settings.open-pane";

}  // namespace settings::actions::command
