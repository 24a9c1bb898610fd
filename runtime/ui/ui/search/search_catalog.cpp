/*
 * Keeps the entries, each with lower-cased copies of its searchable texts, in one shared state
 * behind a reader-writer lock, and ranks every entry again on each query. add takes the lock
 * exclusively and bumps the generation, while queries and stats share it. A cursor holds the
 * generation, the normalised query and an offset. A page resumes only when neither the generation
 * nor the query has changed.
 */
#include "ui/search/search_catalog.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "ui/search/ascii_text.hpp"

namespace mirn::ui {
namespace {

// The order is the priority: a lower value is listed first, and None doubles as the count of real
// ranks.
enum class Rank : std::uint8_t {
    TitlePrefix,
    TitleWord,
    TitleInside,
    Subtitle,
    Detail,
    None,
};
constexpr std::size_t kRankCount = static_cast<std::size_t>(Rank::None);

struct IndexedEntry {
    SearchEntry entry;
    std::string title;
    std::string subtitle;
    std::string detail;
};

constexpr bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// For the query "net", "network" ranks TitlePrefix. "wi-net" ranks TitleWord, since the byte
// before the match is '-'. "internet" ranks TitleInside. A non-ASCII byte before a match also
// counts as a word start.
Rank title_rank(std::string_view title, std::string_view query) {
    std::size_t at = title.find(query);
    if (at == std::string_view::npos) return Rank::None;
    if (at == 0) return Rank::TitlePrefix;
    Rank rank = Rank::TitleInside;
    // After at == 0 is ruled out, every match found lies past the first one, so at - 1 always
    // indexes a byte of the title.
    for (; at != std::string_view::npos; at = title.find(query, at + 1)) {
        if (!is_ascii_alnum(title[at - 1])) {
            rank = Rank::TitleWord;
            break;
        }
    }
    return rank;
}

// The first field that matches decides, so any title match outranks a subtitle or detail match.
Rank rank_of(const IndexedEntry& e, std::string_view query) {
    if (Rank r = title_rank(e.title, query); r != Rank::None) return r;
    if (e.subtitle.find(query) != std::string::npos) return Rank::Subtitle;
    if (e.detail.find(query) != std::string::npos) return Rank::Detail;
    return Rank::None;
}

}  // namespace

struct SearchCatalog::State {
    explicit State(std::string g) : group(std::move(g)) {}

    const std::string group;
    mutable std::shared_mutex mutex;
    std::vector<IndexedEntry> entries;
    std::uint64_t generation = 0;
};

SearchCatalog::SearchCatalog(std::string group)
    : state_(std::make_shared<State>(std::move(group))) {}

const std::string& SearchCatalog::group() const { return state_->group; }

void SearchCatalog::add(SearchEntry entry) {
    // The texts are lower-cased before the lock is taken and before `entry` is moved away.
    IndexedEntry indexed{
        .entry = {},
        .title = ascii_lower(entry.title),
        .subtitle = ascii_lower(entry.subtitle.value_or("")),
        .detail = ascii_lower(entry.detail.value_or("")),
    };
    indexed.entry = std::move(entry);
    std::unique_lock lock(state_->mutex);
    state_->entries.push_back(std::move(indexed));
    ++state_->generation;
}

SearchPage SearchCatalog::query_page(std::string_view query,
                                     const std::optional<SearchCursor>& cursor, std::size_t limit,
                                     std::size_t page_size) const {
    // The query is normalised before the cursor is compared, because cursors store the normalised
    // form.
    const std::string needle = ascii_lower(trim_white_space(query));
    SearchPage page;
    if (needle.empty()) return page;

    std::shared_lock lock(state_->mutex);
    std::size_t offset = 0;
    if (cursor) {
        // A cursor from another generation or query is ignored, so the page starts again at the
        // first hit.
        if (cursor->generation == state_->generation && cursor->query == needle) {
            offset = cursor->offset;
        } else {
            page.restarted = true;
        }
    }

    // Bucket the matches by rank; within a bucket the order of addition holds.
    std::array<std::vector<std::size_t>, kRankCount> buckets;
    const auto& entries = state_->entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Rank r = rank_of(entries[i], needle);
        if (r != Rank::None) buckets[static_cast<std::size_t>(r)].push_back(i);
    }

    std::size_t total = 0;
    for (const auto& b : buckets) total += b.size();
    total = std::min(total, limit);
    // With limit 10 and 25 matches, total becomes 10; offset 8 and page_size 5 then give end = 8 +
    // min(5, 2) = 10. An offset past total gives end = offset, so the page has no hits.
    const std::size_t end = offset + std::min(page_size, total - std::min(offset, total));

    std::size_t position = 0;
    for (const auto& bucket : buckets) {
        for (std::size_t index : bucket) {
            // Stops at the page end. Later buckets still loop but stop on their first index.
            if (position >= end) break;
            if (position >= offset) page.hits.push_back(entries[index].entry);
            ++position;
        }
    }
    // A next cursor is issued only while hits remain within `limit`.
    if (end < total) {
        page.next = SearchCursor{.generation = state_->generation, .query = needle, .offset = end};
    }
    return page;
}

SearchStats SearchCatalog::stats() const {
    std::shared_lock lock(state_->mutex);
    return {.entries = state_->entries.size(), .generation = state_->generation};
}

bool SearchCatalog::cursor_is_current(const SearchCursor& cursor) const {
    std::shared_lock lock(state_->mutex);
    return cursor.generation == state_->generation;
}

}  // namespace mirn::ui
