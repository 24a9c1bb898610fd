#pragma once

// Small list functions the device panes share: byte texts, grouped lists and two orderings.
// The orderings compare texts byte by byte (a shorter text first when it is a prefix of the
// other); a record takes part through a projection onto a pair:
//   std::ranges::sort(entries, by_name_then_number,
//                     [](const Entry& e) { return std::pair(std::string_view(e.name), e.id); });

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace settings::panes::users {

// Each byte as two lower-case hexadecimal digits, "0a" for 10.
std::vector<std::string> hex_pairs(std::span<const std::uint8_t> bytes);

// Orders (name, number) pairs by name, then by number, smallest first.
struct ByNameThenNumber {
    template <class Name, class Number>
    bool operator()(const std::pair<Name, Number>& a, const std::pair<Name, Number>& b) const {
        const int names = std::string_view(a.first).compare(std::string_view(b.first));
        if (names != 0) return names < 0;
        return a.second < b.second;
    }
};
inline constexpr ByNameThenNumber by_name_then_number{};

// Orders (first, second) text pairs by the second text, then by the first.
struct BySecondThenFirst {
    template <class First, class Second>
    bool operator()(const std::pair<First, Second>& a, const std::pair<First, Second>& b) const {
        const int seconds = std::string_view(a.second).compare(std::string_view(b.second));
        if (seconds != 0) return seconds < 0;
        return std::string_view(a.first) < std::string_view(b.first);
    }
};
inline constexpr BySecondThenFirst by_second_then_first{};

// The (key, list) entries of `groups` in its iteration order, each list sorted stably with
// by_second_then_first; elements are (first, second) pairs of texts.
template <class Map>
auto group_sorted(const Map& groups) {
    using Key = typename Map::key_type;
    using List = typename Map::mapped_type;
    std::vector<std::pair<Key, List>> out;
    out.reserve(groups.size());
    for (const auto& [key, list] : groups) {
        List sorted = list;
        std::ranges::stable_sort(sorted, by_second_then_first);
        out.emplace_back(key, std::move(sorted));
    }
    return out;
}

}  // namespace settings::panes::users
