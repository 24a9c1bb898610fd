#pragma once

// The About page: the device's name and system, its workspace identity with the way to back it
// up, and its system and hardware facts, as the About pane read them. UI thread only.

#include <cstdint>
#include <memory>
#include <string_view>

#include "panes/about/about_facts.hpp"
#include "toolkit/widget.hpp"
#include "ui/controls/button.hpp"

namespace settings::panes::about {

inline constexpr std::string_view kBackupButtonId = "about.identity-backup.button";
inline constexpr std::string_view kBackupButtonLabel = "Create encrypted backup…";
inline constexpr double kBackupButtonWidth = 236.0;
inline constexpr double kBackupButtonHeight = 40.0;
inline constexpr std::uint8_t kAboutIcon = 9;

// The backup button: opens the identity tool, and says beside it when the tool did not open.
// Automation reaches it as "mirn.control:" + its id.
mirn::toolkit::WidgetBox identity_tool_button();

mirn::toolkit::WidgetBox about_view(const AboutFacts& facts);

}  // namespace settings::panes::about
