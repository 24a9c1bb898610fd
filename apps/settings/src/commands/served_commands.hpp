#pragma once

// The operation commands the application serves, in their order: opening a pane, then the
// command of every operation type.

#include <array>
#include <string_view>

#include "payloads/operation_commands.hpp"
#include "payloads/payload.hpp"

namespace settings {

namespace served_detail {
template <class... Entries>
constexpr auto served_names(actions::detail::TypeList<Entries...>) {
    return std::array<std::string_view, 1 + sizeof...(Entries)>{actions::command::kOpenPane,
                                                                Entries::kCommand...};
}
}  // namespace served_detail

inline constexpr auto kServedOperationNames =
    served_detail::served_names(actions::OperationTypes{});

// The commands that the device-local executor runs ("settings.update-operation" to
// "settings.device-mesh-operation").
bool is_device_local_command(std::string_view name);

}  // namespace settings
