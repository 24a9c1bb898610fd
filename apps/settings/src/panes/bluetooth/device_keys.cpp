/*
 * Turns a device's object path into the key its control names share; both builders call
 * device_key, so a control id and its document path always carry the same key.
 */
#include "panes/bluetooth/device_keys.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace settings::panes::bluetooth {

std::string device_key(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // With no "/", the whole path is the key; a path ending in "/" gives an empty key.
    std::string key(slash == std::string_view::npos ? path : path.substr(slash + 1));
    // Example: "/adapter/dev_1.2" gives "dev_1_2".
    std::ranges::replace(key, '.', '_');
    return key;
}

std::string device_control_path(std::string_view path, std::string_view action) {
    return fmt::format("bluetooth.device.{}.{}", device_key(path), action);
}

std::string device_control_id(std::string_view path, std::string_view action) {
    return fmt::format("settings.bluetooth.{}.{}", action, device_key(path));
}

}  // namespace settings::panes::bluetooth
