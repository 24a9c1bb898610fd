/*
 * Tells whether a command name belongs to an operation type that satisfies DeviceLocalOperation.
 */
#include "commands/served_commands.hpp"

namespace settings {

namespace {

template <class... Entries>
bool names_device_local(actions::detail::TypeList<Entries...>, std::string_view name) {
    // A fold over ||: false for an empty type list, and it stops at the first type that matches.
    return ((actions::DeviceLocalOperation<typename Entries::type> && Entries::kCommand == name) ||
            ...);
}

}  // namespace

bool is_device_local_command(std::string_view name) {
    return names_device_local(actions::OperationTypes{}, name);
}

}  // namespace settings
