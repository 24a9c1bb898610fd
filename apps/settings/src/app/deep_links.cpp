#include "app/deep_links.hpp"

#include <array>
#include <utility>

#include "app/pane_table.hpp"
#include "preferences/preferences.hpp"
#include "resources/resource_tree.hpp"

namespace settings {

std::optional<Section> section_for_preference_pane(std::string_view pane_id) {
    for (const PaneRow& row : pane_table()) {
        if (row.preference_id == pane_id) return row.section;
    }
    return std::nullopt;
}

std::optional<Section> section_for_resource_id(std::string_view id) {
    for (Section section : kSidebarOrder) {
        if (id == section_resource_id(section)) return section;
    }
    // No prefix is the start of another, so the order of the rows does not matter.
    for (const PaneRow& row : pane_table()) {
        for (std::string_view prefix : row.item_prefixes) {
            if (id.starts_with(prefix)) return row.section;
        }
    }
    if (id.starts_with(kPreferencePrefix)) {
        return section_for_preference_pane(id.substr(kPreferencePrefix.size()));
    }
    return std::nullopt;
}

std::optional<mirn::actions::Resource> resolve_deep_link(
    std::string_view id, const mirn::collab::Document& document,
    std::span<const ::mirn::account_store::Account> accounts) {
    if (id == actions::kRootResourceId) return actions::open_only_root();
    const std::optional<Section> section = section_for_resource_id(id);
    if (!section) return std::nullopt;
    const Preferences prefs = load_preferences();
    mirn::actions::Resource resource = actions::section_resource(
        *section, actions::CatalogueInputs{document, prefs, accounts}, section_catalogue(*section));
    // A preference context stands for its pane's section as a whole.
    if (id.starts_with(kPreferencePrefix)) return resource;
    return mirn::actions::find_resource(std::move(resource), id);
}

}  // namespace settings
