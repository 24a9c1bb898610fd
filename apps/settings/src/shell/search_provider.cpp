/*
 * Adapts an optional `SearchCatalog` both to the toolkit's global search and to the action host's
 * query interface. Every query path ends in `query_page`, which answers an empty page when there
 * is no catalog, and the limit-taking paths never ask for more than `kMaxHits` hits.
 * `resource_for_action` maps an "open" action address back to its section's resource.
 */
#include "shell/search_provider.hpp"

#include <algorithm>
#include <utility>

#include "resources/resource_tree.hpp"
#include "sidebar/section.hpp"

namespace settings {

SettingsSearchProvider::SettingsSearchProvider(std::optional<mirn::ui::SearchCatalog> catalog)
    : catalog_(std::move(catalog)) {}

std::string_view SettingsSearchProvider::section_title() const { return kSectionSearchGroup; }

std::optional<mirn::ui::SearchStats> SettingsSearchProvider::stats() const {
    if (!catalog_) return std::nullopt;
    return catalog_->stats();
}

bool SettingsSearchProvider::cursor_is_current(const mirn::ui::SearchCursor& cursor) const {
    // Without a catalog, no cursor counts as current.
    return catalog_ && catalog_->cursor_is_current(cursor);
}

std::vector<mirn::ui::host::SearchHit> SettingsSearchProvider::query(std::string_view text,
                                                                     std::size_t limit) const {
    std::vector<mirn::ui::host::SearchHit> hits;
    // Each catalogue entry is moved field by field into the host's hit shape, keeping the
    // catalogue's order.
    for (mirn::ui::SearchEntry& entry : query_limited(text, limit)) {
        hits.push_back({std::move(entry.title), std::move(entry.group), std::move(entry.key),
                        std::move(entry.subtitle), std::move(entry.detail)});
    }
    return hits;
}

std::vector<mirn::ui::SearchEntry> SettingsSearchProvider::query(std::string_view text) const {
    return query_limited(text, kMaxHits);
}

std::vector<mirn::ui::SearchEntry> SettingsSearchProvider::query_limited(std::string_view text,
                                                                         std::size_t limit) const {
    // No cursor means the first page. The page size is capped at `kMaxHits`: a limit of 1000 gives
    // 256 hits, and a limit of 10 gives 10.
    return query_page(text, std::nullopt, kMaxHits, std::min(limit, kMaxHits)).hits;
}

mirn::ui::SearchPage SettingsSearchProvider::query_page(
    std::string_view text, const std::optional<mirn::ui::SearchCursor>& cursor, std::size_t limit,
    std::size_t page_size) const {
    if (!catalog_) return {};
    return catalog_->query_page(text, cursor, limit, page_size);
}

std::optional<mirn::actions::Resource> SettingsSearchProvider::resource_for_action(
    const mirn::actions::ActionAddress& address) const {
    // Only the "open" action resolves; any other action id gives no resource even for a known
    // section.
    if (address.action != actions::kOpenActionId) return std::nullopt;
    // A linear scan over the sections compares each section's resource id; an id matching none of
    // them falls through to no resource.
    for (Section section : kSidebarOrder) {
        if (address.resource == section_resource_id(section)) {
            return actions::section_open_resource(section);
        }
    }
    return std::nullopt;
}

}  // namespace settings
