/*
 * Tests the fixed table of settings sections and the rule section_matches uses to match a query.
 * The query has its outer whitespace trimmed and its ASCII letters case-folded. It matches when it
 * lies inside a section's title or subtitle, or when a keyword and the query contain one another.
 * A blank query matches every section. Results come in kSidebarOrder, groups form runs in that
 * order, and section_from_index maps index bytes back to sections.
 */
#include "sidebar/section.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/search/ascii_text.hpp"

namespace settings {
namespace {

// The ids are collected by walking kSidebarOrder, so each expected list reads in sidebar order.
std::vector<std::string> matching_ids(std::string_view query) {
    std::vector<std::string> ids;
    for (Section s : kSidebarOrder) {
        if (section_matches(s, query)) ids.emplace_back(section_id(s));
    }
    return ids;
}

// This swaps the argument order so that the case table reads query first.
bool finds(std::string_view query, Section section) { return section_matches(section, query); }

TEST(SectionMatches, FindsSectionsByTitleSubtitleAndKeyword) {
    struct Case {
        const char* name;
        std::string_view query;
        Section section;
        bool expected;
    };
    // Keywords match both ways: "ether" lies inside a Network keyword, and "vpn settings" contains
    // one. Inner spaces stay, so "wi red" does not match "wired". É is not ASCII, so it is never
    // folded and does not match the uppercase-only title it would otherwise reach.
    const Case cases[] = {
        {"title", "bluetooth", Section::Bluetooth, true},
        {"title inner substring", "etoo", Section::Bluetooth, true},
        {"subtitle", "recent jobs", Section::Printers, true},
        {"keyword contains query", "ether", Section::Network, true},
        {"query contains keyword", "vpn settings", Section::Network, true},
        {"capitals folded", "WIFI", Section::Network, true},
        {"title capitals folded", "dEvIcEs & SyNc", Section::DevicesSync, true},
        {"surrounding space trimmed", "  wired\t", Section::Network, true},
        {"inner space kept", "wi red", Section::Network, false},
        {"subtitle starts apps", "apps", Section::Storage, true},
        {"no relation", "printer", Section::Sound, false},
        {"hyphenated keyword", "wi-fi settings", Section::DevicesSync, true},
        {"non-ASCII not folded", "\u00C9CRAN", Section::Displays, false},
        {"apostrophe in subtitle", "device's privacy", Section::Permissions, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(finds(c.query, c.section), c.expected) << c.name;
    }
}

TEST(SectionMatches, BlankQueryFindsEverySection) {
    // A blank query, whether empty, spaces, or tabs and a newline, matches every section.
    for (std::string_view query : {"", "   ", "\t \n"}) {
        EXPECT_EQ(matching_ids(query).size(), kSectionCount) << '"' << query << '"';
    }
}

TEST(SectionMatches, AnswersInSidebarOrderAcrossSections) {
    struct Case {
        std::string_view query;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"apps", {"default-apps", "storage", "external_accounts"}},
        {"printer", {"printers"}},
        {"zzz", {}},
        // Every section whose title, subtitle or keywords contain "wi".
        {"wi", {"network", "bluetooth", "devices_sync", "default-apps", "external_accounts"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matching_ids(c.query), c.expected) << c.query;
    }
}

TEST(SectionCatalogue, TablesHoldTheFixedData) {
    EXPECT_EQ(section_id(Section::DefaultApps), "default-apps");
    EXPECT_EQ(section_title(Section::Permissions), "Device Privacy & Security");
    EXPECT_EQ(section_subtitle(Section::Network), "Wi-Fi, wired connections, and VPN");
    EXPECT_EQ(section_icon(Section::DevicesSync), section_icon(Section::ExternalAccounts));
    EXPECT_EQ(section_icon(Section::Appearance), 66);
    EXPECT_EQ(section_resource_id(Section::TimeDate), "settings.section:time_date");
    ASSERT_EQ(section_keywords(Section::About).size(), 12u);
    EXPECT_EQ(section_keywords(Section::About).back(), "recovery");

    // Every keyword must equal its own ASCII-lowercased form. The id set must reach kSectionCount,
    // so no id repeats along the sidebar order.
    std::set<std::string_view> ids;
    for (Section s : kSidebarOrder) {
        ids.insert(section_id(s));
        for (std::string_view k : section_keywords(s)) {
            EXPECT_EQ(mirn::ui::ascii_lower(k), k);
        }
    }
    EXPECT_EQ(ids.size(), kSectionCount) << "every section once in the sidebar order";
}

TEST(SectionCatalogue, SidebarOrderRunsThroughTheGroupsInTurn) {
    std::vector<std::vector<std::string_view>> titles(kSidebarGroupCount);
    int last_group = 0;
    // Group numbers never fall along kSidebarOrder, so each group appears as one unbroken run;
    // titles[2] collects the third group's titles in that order.
    for (Section s : kSidebarOrder) {
        const int group = static_cast<int>(section_group(s));
        EXPECT_GE(group, last_group) << section_id(s);
        last_group = group;
        titles[static_cast<std::size_t>(group)].push_back(section_title(s));
    }
    EXPECT_EQ(titles[2], (std::vector<std::string_view>{
                             "Appearance", "Accessibility", "Notifications", "Apps & Files",
                             "Storage", "Power", "Time & Date", "Users", "Region & Formats"}));
    EXPECT_EQ(sidebar_group_name(SidebarGroup::AccountsPermissions), "Accounts & Permissions");
}

// Index bytes 0 to 21 map to sections, from Network to About. The byte 22 and kNoSection map to no
// section.
TEST(SectionCatalogue, IndexBytesMapToSections) {
    EXPECT_EQ(section_from_index(0), Section::Network);
    EXPECT_EQ(section_from_index(21), Section::About);
    EXPECT_EQ(section_from_index(22), std::nullopt);
    EXPECT_EQ(section_from_index(kNoSection), std::nullopt);
}

}  // namespace
}  // namespace settings
