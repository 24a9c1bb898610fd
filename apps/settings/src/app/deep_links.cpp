/*
 * Routes a resource id to the section that can build it, then finds the resource there. A
 * section's own id is tried first, then the item prefixes of the pane table.
 */
#include "app/deep_links.hpp"

#include <array>
#include <utility>

#include "app/pane_table.hpp"
#include "preferences/preferences.hpp"
#include "resources/resource_tree.hpp"

namespace settings {

std::optional<Section> section_for_resource_id(std::string_view id) {
    // A section's own resource id is matched exactly before any item prefix is tried.
    for (Section section : kSidebarOrder) {
        if (id == section_resource_id(section)) return section;
    }
    // No prefix is the start of another, so the order of the rows does not matter.
    for (const PaneRow& row : pane_table()) {
        for (std::string_view prefix : row.item_prefixes) {
            if (id.starts_with(prefix)) return row.section;
        }
    }
    return std::nullopt;
}

std::optional<mirn::actions::Resource> resolve_deep_link(
    std::string_view id, const mirn::collab::Document& document,
    std::span<const ::mirn::account_store::Account> accounts) {
    if (id == actions::kRootResourceId) return actions::open_only_root();
    const std::optional<Section> section = section_for_resource_id(id);
    if (!section) return std::nullopt;
    // The preferences are loaded on each call, so a deep link sees their current values.
    const Preferences prefs = load_preferences();
    mirn::actions::Resource resource = actions::section_resource(
        *section, actions::CatalogueInputs{document, prefs, accounts}, section_catalogue(*section));
    // The whole section resource is built even when only one item is wanted. find_resource then
    // searches it for the id, and gives none when no resource carries it.
    return mirn::actions::find_resource(std::move(resource), id);
}

}  // namespace settings
