/*
 * Gives every section the unavailable line as its pane and reads none of the inputs.
 */
#include "app/section_panes.hpp"

#include "lib/view_builders.hpp"

namespace settings {
namespace {

toolkit::WidgetBox unavailable() { return hint_text(kSectionUnavailable); }

}  // namespace

toolkit::WidgetBox make_section_pane(Section section, const PaneInputs&) {
    // Each entry becomes the section's pane constructor with the cells it is handed.
    switch (section) {
        case Section::Network:
        case Section::Bluetooth:
        case Section::DevicesSync:
        case Section::Sound:
        case Section::Displays:
        case Section::MouseKeyboard:
        case Section::KeyboardShortcuts:
        case Section::TimeDate:
        case Section::Users:
        case Section::Printers:
        case Section::Power:
        case Section::Appearance:
        case Section::Accessibility:
        case Section::Notifications:
        case Section::DefaultApps:
        case Section::Storage:
        case Section::ExternalAccounts:
        case Section::AgentModels:
        case Section::RegionFormats:
        case Section::Permissions:
        case Section::Updates:
        case Section::About:
            return unavailable();
    }
    // Reached only for a value that matches no enumerator, such as an integer cast to Section; it
    // yields the same unavailable line.
    return unavailable();
}

}  // namespace settings
