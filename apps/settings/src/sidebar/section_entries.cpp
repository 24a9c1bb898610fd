/*
 * Turns each section into a search-catalogue entry whose key is kNavigationKeyPrefix followed by
 * the encoded address of the section's "open" action. make fills the title, group and key, and
 * with_subtitle then adds the subtitle on the same temporary. section_entries chains the two for
 * each section and sets the icon.
 */
#include "sidebar/section_entries.hpp"

#include <utility>

namespace settings {

std::string navigation_key(const mirn::actions::ActionAddress& address) {
    std::string key(kNavigationKeyPrefix);
    key += address.encode();
    return key;
}

mirn::actions::ActionAddress section_open_action(Section section) {
    // E.g. Sound gives the resource "settings.section:sound" and the action "open".
    return {.resource = section_resource_id(section), .action = "open"};
}

SectionEntry SectionEntry::make(std::string_view group, std::string_view title,
                                const mirn::actions::ActionAddress& address) {
    SectionEntry entry;
    entry.title = std::string(title);
    entry.group = std::string(group);
    entry.key = navigation_key(address);
    return entry;
}

// Callable only on a temporary, as in make(...).with_subtitle(...), and it moves the entry out
// rather than copying its strings.
SectionEntry SectionEntry::with_subtitle(std::string_view text) && {
    subtitle = std::string(text);
    return std::move(*this);
}

mirn::ui::SearchCatalog section_entries() {
    mirn::ui::SearchCatalog catalog{std::string(kSectionSearchGroup)};
    // Walked in sidebar order, so catalogue entries follow the sidebar and not the enum's values.
    for (Section section : kSidebarOrder) {
        SectionEntry entry = SectionEntry::make(kSectionSearchGroup, section_title(section),
                                                section_open_action(section))
                                 .with_subtitle(section_subtitle(section));
        entry.icon = section_icon(section);
        catalog.add(std::move(entry));
    }
    return catalog;
}

}  // namespace settings
