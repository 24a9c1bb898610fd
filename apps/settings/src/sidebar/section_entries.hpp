#pragma once

#include <string>
#include <string_view>

#include "actions/action_address.hpp"
#include "sidebar/section.hpp"
#include "ui/search/search_catalog.hpp"

namespace settings {

// What starts the navigation key of a search entry: the byte 0x01, "action", the byte 0x1F.
// The encoded action address follows it directly.
inline constexpr std::string_view kNavigationKeyPrefix =
    "\x01"
    "action\x1F";

std::string navigation_key(const mirn::actions::ActionAddress& address);

// The address of the section's "open" action, on its resource "settings.section:<id>".
mirn::actions::ActionAddress section_open_action(Section section);

// The search entry of one section, in the form of the search catalogue's entries.
struct SectionEntry : mirn::ui::SearchEntry {
    // An entry with this title and group navigating to `address`: no subtitle, no detail,
    // number 0, no icon.
    static SectionEntry make(std::string_view group, std::string_view title,
                             const mirn::actions::ActionAddress& address);

    SectionEntry with_subtitle(std::string_view text) &&;
};

// The application's search catalogue under "Personal Settings", holding one entry per section
// in sidebar order.
mirn::ui::SearchCatalog section_entries();

}  // namespace settings
