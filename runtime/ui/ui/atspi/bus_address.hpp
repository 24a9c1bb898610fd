#pragma once

#include <optional>
#include <string>

namespace mirn::ui::atspi {

// The address of the accessibility bus: AT_SPI_BUS_ADDRESS when set, else what the session
// bus's accessibility service answers (on `session_address`, or the environment's session
// bus). None when there is no such bus. Blocks on the bus:
// never call it on the UI thread.
std::optional<std::string> find_accessibility_bus(
    const std::optional<std::string>& session_address);

}  // namespace mirn::ui::atspi
