#pragma once

#include <memory>
#include <string_view>

#include "ui/controls/button.hpp"

namespace settings::panes::permissions {

inline constexpr std::string_view kToolButtonId = "open-workspace-privacy";
inline constexpr std::string_view kToolButtonLabel = "Open current workspace access";
inline constexpr double kToolButtonWidth = 248.0;
inline constexpr double kToolButtonHeight = 40.0;

// The button that opens the workspace tool at its access view; a tool that cannot be opened
// shows nothing and changes nothing. Automation reaches it as "mirn.control:" + its id.
std::unique_ptr<mirn::ui::controls::Button> privacy_tool_button();

}  // namespace settings::panes::permissions
