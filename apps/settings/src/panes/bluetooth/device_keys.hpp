#pragma once

// Names derived from a device's object path: its key in control ids and its entries in the
// control document.

#include <string>
#include <string_view>

namespace settings::panes::bluetooth {

// The path's last segment (the whole path without a "/"), every "." made "_".
std::string device_key(std::string_view path);

// "bluetooth.device.<key>.<action>": where the device's control of that action writes.
std::string device_control_path(std::string_view path, std::string_view action);

// "settings.bluetooth.<action>.<key>": the id of the device's control of that action.
std::string device_control_id(std::string_view path, std::string_view action);

}  // namespace settings::panes::bluetooth
