#pragma once

#include <initializer_list>
#include <string_view>

#include "log/field.hpp"

namespace mirn::log {

// The target of every event the system logs.
inline constexpr std::string_view kTarget = "mirn::settings";

// Writes one warning event, one line on stderr:
//   [time] [warning] mirn::settings: message="..." op="..." error="..."
// Never throws and never aborts; an event that cannot be written is dropped.
void warn(std::string_view message, std::initializer_list<Field> fields = {}) noexcept;

}  // namespace mirn::log
