#pragma once

#include <string_view>

#include "toolkit/widget.hpp"

namespace settings::panes::permissions {

inline constexpr std::string_view kToolButtonId = "open-workspace-privacy";
inline constexpr std::string_view kToolButtonLabel = "Open current workspace access";
inline constexpr double kToolButtonWidth = 248.0;
inline constexpr double kToolButtonHeight = 40.0;

// The button that opens the workspace tool at its access view; when the tool does not open, the
// reason shows beneath it. Automation reaches it as "mirn.control:" + its id.
mirn::toolkit::WidgetBox privacy_tool_button();

}  // namespace settings::panes::permissions
