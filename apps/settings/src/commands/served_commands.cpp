#include "commands/served_commands.hpp"

#include <algorithm>

namespace settings {

bool is_device_local_command(std::string_view name) {
    // Rows 3 to 16 of the served list.
    const auto first = served_operation_names.begin() + 2;
    const auto last = served_operation_names.end() - 1;
    return std::find(first, last, name) != last;
}

}  // namespace settings
