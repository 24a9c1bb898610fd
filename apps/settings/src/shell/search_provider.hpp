#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "actions/action_address.hpp"
#include "actions/resource.hpp"
#include "toolkit/search_provider.hpp"
#include "ui/host/search_query.hpp"
#include "ui/search/search_catalog.hpp"

namespace settings {

// What the application offers the toolkit's global search: the sections of its catalogue. A hit
// carries its section's navigation key; the toolkit turns it back into the section's "open"
// action and asks `resource_for_action` for the resource to invoke it on.
class SettingsSearchProvider final : public mirn::toolkit::SearchProvider,
                                     public mirn::ui::host::SearchQuery {
  public:
    static constexpr std::string_view kProviderId = "settings";
    // The most hits any query answers.
    static constexpr std::size_t kMaxHits = 256;

    explicit SettingsSearchProvider(std::optional<mirn::ui::SearchCatalog> catalog);

    std::string_view provider_id() const override { return kProviderId; }
    // The action host's search: query_limited's hits.
    std::vector<mirn::ui::host::SearchHit> query(std::string_view text,
                                                 std::size_t limit) const override;

    std::string_view section_title() const;
    std::optional<mirn::ui::SearchStats> stats() const;
    bool cursor_is_current(const mirn::ui::SearchCursor& cursor) const;
    std::vector<mirn::ui::SearchEntry> query(std::string_view text) const;
    std::vector<mirn::ui::SearchEntry> query_limited(std::string_view text,
                                                     std::size_t limit) const;
    mirn::ui::SearchPage query_page(std::string_view text,
                                    const std::optional<mirn::ui::SearchCursor>& cursor,
                                    std::size_t limit, std::size_t page_size) const;
    // The section's open-only resource for its "open" action; none for any other address.
    std::optional<mirn::actions::Resource> resource_for_action(
        const mirn::actions::ActionAddress& address) const;

  private:
    std::optional<mirn::ui::SearchCatalog> catalog_;
};

}  // namespace settings
