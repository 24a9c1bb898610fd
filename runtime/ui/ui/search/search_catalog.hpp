#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirn::ui {

// One searchable item. `key` is opaque to the catalogue: the owner turns a hit's key back
// into whatever it navigates to.
struct SearchEntry {
    std::string title;
    std::string group;
    std::string key;
    std::optional<std::string> subtitle;
    std::optional<std::string> detail;
    std::uint32_t number = 0;
    std::uint8_t icon = kNoIcon;

    static constexpr std::uint8_t kNoIcon = 255;

    friend bool operator==(const SearchEntry&, const SearchEntry&) = default;
};

// Where the next page of one query starts. Valid only for the query it was issued for and
// only while the catalogue is unchanged.
struct SearchCursor {
    std::uint64_t generation = 0;
    std::string query;
    std::size_t offset = 0;

    friend bool operator==(const SearchCursor&, const SearchCursor&) = default;
};

struct SearchPage {
    std::vector<SearchEntry> hits;
    // Present when more hits follow within the requested limit.
    std::optional<SearchCursor> next;
    // True when the given cursor was stale or issued for another query, so the page starts
    // again at the first hit.
    bool restarted = false;
};

struct SearchStats {
    std::size_t entries = 0;
    // Bumped by every change of the catalogue; cursors of older generations are stale.
    std::uint64_t generation = 0;
};

// A searchable list of entries under one group name. Copies share one catalogue, so an
// entry added through any copy is found through all of them. Safe to use from several
// threads.
//
// A query is trimmed and ASCII-lower-cased, then matched as a byte substring of the entry's
// title, subtitle and detail (ASCII letters compared without case). Hits are ordered by
// where they matched: titles starting with the query, then titles with a word starting with
// it, then titles containing it, then subtitles, then details; equal ranks keep the order
// in which the entries were added. A blank query has no hits.
class SearchCatalog {
  public:
    explicit SearchCatalog(std::string group);

    const std::string& group() const;

    void add(SearchEntry entry);

    // At most `page_size` hits of the first `limit` hits of `query`, starting where `cursor`
    // points (at the first hit without one).
    SearchPage query_page(std::string_view query, const std::optional<SearchCursor>& cursor,
                          std::size_t limit, std::size_t page_size) const;

    SearchStats stats() const;

    // Whether `cursor` was issued since the last change of the catalogue.
    bool cursor_is_current(const SearchCursor& cursor) const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace mirn::ui
