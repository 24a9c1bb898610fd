#pragma once

#include <string_view>

namespace mirn::log {

// A warning for a failure a caller meets again and again, such as a page that polls a broken
// file: written as `warn(message, {error=detail})` when `detail` differs from the last one
// written under `message`, dropped while it repeats. Never throws.
void warn_when_changed(std::string_view message, std::string_view detail) noexcept;

}  // namespace mirn::log
