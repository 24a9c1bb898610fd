#pragma once

// Operation keys: the command name, a colon and the operation's compact JSON, written again from
// the value so that equal operations give equal keys however their payloads were spelt.
//   settings.audio-operation:{"SetMono":{"enabled":true}}
//   settings.display-operation:"Apply"

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "payloads/payload.hpp"

namespace settings::actions {

inline constexpr std::string_view kUnknownDeviceLocalOperation =
    "unknown device-local operation type";

// The key of `operation` under `command`. Refused when the operation holds a float that is not
// finite: written as null it would share its key with every other such value.
template <DeviceLocalOperation T>
std::expected<std::string, std::string> operation_key(std::string_view command,
                                                      const T& operation) {
    auto json = operation_json_finite(operation);
    if (!json) return std::unexpected(std::move(json.error()));
    std::string key;
    key.reserve(command.size() + 1 + json->size());
    key.append(command);
    key += ':';
    key += *json;
    return key;
}

// Reads `payload` as the enumeration of `command`, one of the device-local commands, and answers
// its key; otherwise the reader's error text or kUnknownDeviceLocalOperation.
std::expected<std::string, std::string> canonical_operation_key(std::string_view command,
                                                                std::string_view payload);

}  // namespace settings::actions
