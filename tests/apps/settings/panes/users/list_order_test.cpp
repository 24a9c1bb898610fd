/*
 * Checks the Users pane's ordering helpers. hex_pairs spells each byte as two lower-case hex
 * digits. by_name_then_number orders pairs by the name's bytes and then by the number, either
 * directly or through a projection. group_sorted returns a map's groups in key order, with each
 * list sorted by its second element and then its first.
 */
#include "panes/users/list_order.hpp"

#include <gtest/gtest.h>

#include <map>

namespace settings::panes::users {
namespace {

TEST(HexPairs, TwoLowerCaseDigitsPerByte) {
    const std::uint8_t bytes[] = {0x00, 0x0a, 0x10, 0x7f, 0xab, 0xff};
    EXPECT_EQ(hex_pairs(bytes), (std::vector<std::string>{"00", "0a", "10", "7f", "ab", "ff"}));
    EXPECT_TRUE(hex_pairs({}).empty());
}

TEST(ByNameThenNumber, NameBytesFirstThenTheNumberAscending) {
    using Entry = std::pair<std::string, std::int64_t>;
    // Order is by byte, not by letter. "B" (0x42) comes before "a" (0x61), and "a" comes before
    // "ab" because it is its prefix. The name starting with byte 0xc3 follows every ASCII name,
    // and the duplicate {"a", 7} is kept.
    std::vector<Entry> entries = {{"b", 1}, {"a", 7},        {"ab", -2}, {"a", -3},
                                  {"B", 0}, {"\xc3\xa9", 0}, {"a", 7}};
    std::ranges::sort(entries, by_name_then_number);
    EXPECT_EQ(entries,
              (std::vector<Entry>{
                  {"B", 0}, {"a", -3}, {"a", 7}, {"a", 7}, {"ab", -2}, {"b", 1}, {"\xc3\xa9", 0}}));
}

TEST(ByNameThenNumber, SortsRecordsThroughAProjection) {
    struct Workspace {
        std::uint64_t id;
        std::string name;
    };
    // The two "Work" records share a name, so the id decides: Home (2), then Work 1, then Work 4.
    std::vector<Workspace> list = {{4, "Work"}, {2, "Home"}, {1, "Work"}};
    std::ranges::sort(list, by_name_then_number,
                      [](const Workspace& w) { return std::pair(std::string_view(w.name), w.id); });
    std::vector<std::uint64_t> ids;
    for (const auto& w : list) ids.push_back(w.id);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{2, 1, 4}));
}

TEST(GroupSorted, KeepsTheMapOrderAndSortsEachListStablyBySecondThenFirst) {
    using Item = std::pair<std::string, std::string>;
    // In "apps", "a" sorts before "\xff" by byte value, and the empty "home" list still comes back
    // as a group.
    const std::map<std::string, std::vector<Item>> groups = {
        {"work", {{"b", "net"}, {"a", "net"}, {"z", "camera"}, {"a", "net"}}},
        {"home", {}},
        {"apps", {{"x", "\xff"}, {"x", "a"}}},
    };
    const auto grouped = group_sorted(groups);
    using Group = std::pair<std::string, std::vector<Item>>;
    EXPECT_EQ(grouped, (std::vector<Group>{
                           {"apps", {{"x", "a"}, {"x", "\xff"}}},
                           {"home", {}},
                           {"work", {{"z", "camera"}, {"a", "net"}, {"a", "net"}, {"b", "net"}}},
                       }));
}

}  // namespace
}  // namespace settings::panes::users
