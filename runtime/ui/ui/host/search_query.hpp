#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirn::ui::host {

// One result of a search: an entry of a search catalogue.
struct SearchHit {
    std::string title;
    std::string group;
    // The entry's navigation key, which leads back to the action that opens it.
    std::string key;
    std::optional<std::string> subtitle;
    std::optional<std::string> detail;

    friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

// What the host asks of a search provider that the root offers. A provider implements it beside
// mirn::toolkit::SearchProvider; the host skips providers that do not.
class SearchQuery {
  public:
    virtual ~SearchQuery() = default;

    // At most `limit` hits for the query text, best first.
    virtual std::vector<SearchHit> query(std::string_view text, std::size_t limit) const = 0;

  protected:
    SearchQuery() = default;
    SearchQuery(const SearchQuery&) = default;
    SearchQuery& operator=(const SearchQuery&) = default;
};

}  // namespace mirn::ui::host
