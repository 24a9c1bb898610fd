#pragma once

// Text assistance: the spell-checking and auto-correct flags the toolkit's text fields read,
// kept by the Mouse & Keyboard pane in the settings-store section "text_assistance".

#include <expected>
#include <string>
#include <string_view>

#include "actions/resource.hpp"

namespace settings::panes::mouse_keyboard {

inline constexpr std::string_view kTextAssistanceSection = "text_assistance";
inline constexpr std::string_view kCheckSpellingMember = "check_spelling";
inline constexpr std::string_view kAutoCorrectMember = "auto_correct";
// The resource the page's two switches are bound to: its setting actions store a press.
inline constexpr std::string_view kTextAssistanceResource = "settings.text-assistance";

struct TextAssistance {
    bool check_spelling = true;
    bool auto_correct = true;
};

// The stored flags; a flag that is missing, not a boolean or unreadable counts as on.
TextAssistance load_text_assistance();

// Stores one member, keeping the section's others.
std::expected<void, std::string> save_text_assistance(std::string_view member, bool value);

// The switches that set "text.check_spelling" and "text.auto_correct" to the value given, under
// the action ids of the section's toggles.
mirn::actions::Resource text_assistance_resource();

}  // namespace settings::panes::mouse_keyboard
