/*
 * Tests for building the keyboard layout catalogue from XKB registry XML files. The first listed
 * registry that yields at least one entry supplies the whole catalogue. When none does, or none is
 * listed, load_xkb_layouts gives builtin_keyboard_layouts(). Fixture files cover missing, empty,
 * broken, badly encoded and entity-laden registries. Another test reads the system's default
 * registry, and the last one checks how push_layout_entry filters and trims single entries.
 */
#include "input/keyboard_layouts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "input/label_text.hpp"

namespace settings::input {
namespace {

namespace fs = std::filesystem;

// fixture("") names the fixture directory itself, which the "a directory" case uses as a registry
// path.
fs::path fixture(const char* name) {
    return fs::path(MIRN_TEST_FIXTURES) / "apps/settings/input" / name;
}

// What rich.xml gives: duplicates, rejected names and nameless variants gone, sorted by the
// case-folded label, shared labels told apart.
const std::vector<KeyboardLayoutEntry> kRichCatalogue = {
    {"cd", "Cdata <text>"},
    {"us", "English (US)"},
    {"us:colemak", "English (US) — colemak"},
    {"us:dvorak", "English (US) — dvorak"},
    {"us:intl", "English (US) — English (US, intl.)"},
    {"gb", "Pounds & Pence É"},
    {"xa", "Shared · xa"},
    {"xb", "Shared · xb"},
    {"zz", "zz"},
    {"yb", "ålborg"},
    {"ya", "Ålesund"},
};

// The single entry that second.xml yields whenever it is the registry used.
const std::vector<KeyboardLayoutEntry> kSecondCatalogue = {{"fi", "Finnish"}};

// second.xml follows every unusable registry, so getting kSecondCatalogue shows that the first one
// was skipped. A broken or entity-bomb file contributes no partial entries.
TEST(LoadXkbLayouts, TakesTheFirstRegistryThatYieldsAnEntry) {
    struct Case {
        const char* name;
        std::vector<fs::path> registries;
        std::vector<KeyboardLayoutEntry> expected;
    };
    const Case cases[] = {
        {"first registry wins", {fixture("rich.xml"), fixture("second.xml")}, kRichCatalogue},
        {"missing file", {fixture("absent.xml"), fixture("second.xml")}, kSecondCatalogue},
        {"empty file", {fixture("empty.xml"), fixture("second.xml")}, kSecondCatalogue},
        {"broken file yields nothing of its entries",
         {fixture("broken.xml"), fixture("second.xml")},
         kSecondCatalogue},
        {"bad encoding", {fixture("bad_utf8.xml"), fixture("second.xml")}, kSecondCatalogue},
        {"no layouts", {fixture("no_layouts.xml"), fixture("second.xml")}, kSecondCatalogue},
        {"only rejected names",
         {fixture("rejected_names.xml"), fixture("second.xml")},
         kSecondCatalogue},
        {"a directory", {fixture(""), fixture("second.xml")}, kSecondCatalogue},
        {"entity expansion bomb",
         {fixture("entity_expansion.xml"), fixture("second.xml")},
         kSecondCatalogue},
        {"nothing usable",
         {fixture("absent.xml"), fixture("broken.xml"), fixture("no_layouts.xml")},
         builtin_keyboard_layouts()},
        {"no registry at all", {}, builtin_keyboard_layouts()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(load_xkb_layouts(c.registries), c.expected) << c.name;
    }
}

// An entity that is not predefined adds no text, which leaves the two spaces around it. The result
// is sorted by label, so "ib" comes before "ia".
TEST(LoadXkbLayouts, ResolvesNoEntityBeyondThePredefinedOnes) {
    const std::vector<fs::path> registries{fixture("entities.xml")};
    const std::vector<KeyboardLayoutEntry> expected = {
        {"ib", "External  entity"},
        {"ia", "Internal  entity"},
    };
    EXPECT_EQ(load_xkb_layouts(registries), expected);
}

// The built-in list keeps its written order: 16 entries, "us" first and "dk" last. None of its
// labels has the " · " suffix used to tell shared labels apart.
TEST(LoadXkbLayouts, BuiltInListIsTakenAsItStands) {
    const auto builtin = builtin_keyboard_layouts();
    ASSERT_EQ(builtin.size(), 16U);
    EXPECT_EQ(builtin.front(), (KeyboardLayoutEntry{"us", "English (US)"}));
    EXPECT_EQ(builtin[2], (KeyboardLayoutEntry{"us:colemak", "English (US) — Colemak"}));
    EXPECT_EQ(builtin.back(), (KeyboardLayoutEntry{"dk", "Danish"}));
    for (const auto& entry : builtin) EXPECT_EQ(entry.label.find(" · "), std::string::npos);
}

// Depends on the host's xkb-data: the first default registry must exist. The result must be larger
// than the built-in list, use each code once, have no empty labels, and be sorted by unicode_lower
// of the label.
TEST(LoadXkbLayouts, InstalledRulesGiveAFullOrderedCatalogue) {
    ASSERT_TRUE(fs::exists(default_xkb_registries().front())) << "xkb-data is not installed";
    const auto catalogue = load_xkb_layouts();
    ASSERT_GT(catalogue.size(), builtin_keyboard_layouts().size());

    const auto has = [&](const KeyboardLayoutEntry& wanted) {
        return std::ranges::find(catalogue, wanted) != catalogue.end();
    };
    EXPECT_TRUE(has({"us", "English (US)"}));
    EXPECT_TRUE(has({"us:intl", "English (US) — English (US, intl., with dead keys)"}));
    EXPECT_TRUE(has({"de", "German"}));

    std::unordered_set<std::string> codes;
    for (const auto& entry : catalogue) {
        EXPECT_TRUE(codes.insert(entry.code).second) << "repeated code " << entry.code;
        EXPECT_FALSE(entry.label.empty()) << entry.code;
    }
    EXPECT_TRUE(std::ranges::is_sorted(catalogue, {}, [](const KeyboardLayoutEntry& entry) {
        return unicode_lower(entry.label);
    }));
}

// Leading and trailing whitespace is trimmed from the label, and an empty label falls back to the
// "layout:variant" code. An empty layout, an empty variant string as opposed to nullopt, or a
// variant containing a space is dropped.
TEST(PushLayoutEntry, KeepsOnlyValidSourcesWithATrimmedLabel) {
    std::vector<KeyboardLayoutEntry> catalogue;
    push_layout_entry(catalogue, "us", std::nullopt, "  English (US)\t");
    push_layout_entry(catalogue, "us", "intl", "");
    push_layout_entry(catalogue, "us", "bad name", "Refused");
    push_layout_entry(catalogue, "", std::nullopt, "Refused");
    push_layout_entry(catalogue, "de", "", "Refused");
    const std::vector<KeyboardLayoutEntry> expected = {
        {"us", "English (US)"},
        {"us:intl", "us:intl"},
    };
    EXPECT_EQ(catalogue, expected);
}

}  // namespace
}  // namespace settings::input
