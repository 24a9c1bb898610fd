#include "app/pane_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace settings {
namespace {

// Deep links and the resource tree read the table in row order; rows must stay in sidebar order,
// and an item id must never be claimed by two prefixes.
TEST(PaneTable, HasOneRowPerSectionInSidebarOrderAndNoOverlappingPrefixes) {
    const auto table = pane_table();
    ASSERT_EQ(table.size(), kSidebarOrder.size());
    std::set<std::string_view> preference_ids;
    std::vector<std::string_view> prefixes;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].section, kSidebarOrder[i]) << i;
        EXPECT_EQ(&pane_row(kSidebarOrder[i]), &table[i]);
        if (table[i].preference_id) {
            EXPECT_TRUE(preference_ids.insert(*table[i].preference_id).second);
        }
        for (std::string_view prefix : table[i].item_prefixes) {
            EXPECT_TRUE(prefix.ends_with(':')) << prefix;
            prefixes.push_back(prefix);
        }
    }
    for (std::string_view a : prefixes) {
        for (std::string_view b : prefixes) {
            if (a == b) continue;
            EXPECT_FALSE(b.starts_with(a)) << a << " is the start of " << b;
        }
    }
}

TEST(PaneTable, ASectionWithoutItsPaneShowsTheUnavailableLine) {
    const PaneInputs inputs;
    for (const PaneRow& row : pane_table()) {
        if (row.make != nullptr) continue;
        const toolkit::WidgetBox shown = make_section_pane(row.section, inputs);
        ASSERT_NE(shown, nullptr);
        const auto node = shown->accessibility();
        ASSERT_TRUE(node.has_value()) << section_id(row.section);
        EXPECT_EQ(node->label, kSectionUnavailable);
    }
}

}  // namespace
}  // namespace settings
