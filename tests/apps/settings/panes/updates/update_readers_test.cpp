// The readers of the update machinery on fixed texts: os-release names, bootc's staged and
// rollback images, the release notes address, journal lines and the policy file.

#include "panes/updates/update_readers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "os_release/os_release.hpp"
#include "support/private_home.hpp"

namespace settings::testing {
namespace {

using namespace panes::updates;

// Indentation and trailing spaces are dropped, a quoted empty value does not count so a later
// PRETTY_NAME wins, and both layers of quotes come off "'Mirn'".
TEST(UpdateReaders, OsReleaseGivesTheFirstNonEmptyPrettyNameUnquoted) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> pretty;
    };
    const std::vector<Case> cases = {
        {"indented, double quoted", "NAME=x\n   PRETTY_NAME=\"Mirn 42\"  \n", "Mirn 42"},
        {"empty value skipped", "PRETTY_NAME=\"\"\nPRETTY_NAME=Later\n", "Later"},
        {"double around single", "PRETTY_NAME=\"'Mirn'\"\n", "Mirn"},
        {"none", "NAME=Mirn\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pretty_name_of(c.text), c.pretty) << c.name;
    }
    // The file reader returns nullopt for a missing file rather than failing.
    const auto folder = make_temp_folder();
    std::ofstream(folder / "os-release") << "PRETTY_NAME=\"Mirn 42\"\n";
    std::ofstream(folder / "plain") << "ID=mirn\n";
    EXPECT_EQ(os_release_pretty_name(folder / "os-release"), "Mirn 42");
    EXPECT_EQ(os_release_pretty_name(folder / "missing"), std::nullopt);
    // The Updates page falls back to its own name.
    ScopedEnv path("PATH", (folder / "no-programs").string());
    // "plain" has no PRETTY_NAME and PATH holds no bootc, so the page's fallback name is used.
    EXPECT_EQ(read_os_image_status(folder / "plain").pretty_name, "Mirn (Fedora bootc)");
    std::filesystem::remove_all(folder);
}

// The two labels use opposite orders: staged prefers a string version to the image reference and
// skips a numeric version, while rollback prefers the image reference to its version. Empty
// objects give the generic texts, and output that is not exactly one JSON value gives nothing for
// either, valid JSON followed by text included.
TEST(UpdateReaders, StagedAndRollbackLabelsFollowTheirLookupOrder) {
    struct Case {
        const char* name;
        std::string status;
        std::optional<std::string> staged;
        std::optional<std::string> rollback;
    };
    const std::vector<Case> cases = {
        {"null staged, no rollback", R"({"status":{"staged":null}})", std::nullopt, std::nullopt},
        {"version is a number",
         R"({"status":{"staged":{"version":7,"image":{"image":{"image":"q/os:1"}}}}})", "q/os:1",
         std::nullopt},
        {"version first",
         R"({"status":{"staged":{"version":"42.1","image":{"image":{"image":"q"}}}}})", "42.1",
         std::nullopt},
        {"neither", R"({"status":{"staged":{}, "rollback":{}}})", "Update staged for next boot",
         "the previous image"},
        {"rollback image first",
         R"({"status":{"rollback":{"image":{"version":"41","image":{"image":"q/os:41"}}}}})",
         std::nullopt, "q/os:41"},
        {"rollback version", R"({"status":{"rollback":{"image":{"version":"41"}}}})", std::nullopt,
         "41"},
        {"not JSON", "bootc: not booted", std::nullopt, std::nullopt},
        {"trailing text", R"({"status":{"staged":{}}} x)", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(staged_update_label(c.status), c.staged);
        EXPECT_EQ(rollback_image_label(c.status), c.rollback);
    }
}

TEST(UpdateReaders, ReleaseNotesTakeTheFirstHttpsAddressThatFits) {
    // The assert pins the 513-byte length that the skip case depends on.
    const std::string long_url = "https://" + std::string(505, 'a');  // 513 bytes
    ASSERT_EQ(long_url.size(), 513U);
    struct Case {
        const char* name;
        std::string status;
        std::optional<std::string> url;
    };
    const std::vector<Case> cases = {
        {"key order", R"({"documentation":"https://b","org.opencontainers.image.url":"https://a"})",
         "https://a"},
        {"other scheme skipped",
         R"({"org.opencontainers.image.documentation":"http://a","releaseNotes":"https://n"})",
         "https://n"},
        {"capital scheme skipped",
         R"({"documentation":"HTTPS://a","x":{"documentation":"https://deep"}})", "https://deep"},
        {"513 bytes skipped",
         R"({"documentation":")" + long_url + R"(","y":[{"releaseNotes":"https://ok"}]})",
         "https://ok"},
        {"deep in an array", R"({"a":[1,{"b":"x"},{"releaseNotes":"https://n"}]})", "https://n"},
        {"none", R"({"a":"https://not-a-key"})", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(release_notes_from_status(c.status), c.url) << c.name;
    }
}

// Both the "-- No entries --" marker and lines holding only whitespace are dropped, and a
// 300-character line is cut to 220.
TEST(UpdateReaders, JournalLinesAreCutAndTheEmptyMarkerDropped) {
    EXPECT_TRUE(journal_lines("-- No entries --\n").empty());
    EXPECT_TRUE(journal_lines("\n   \n").empty());
    const std::string long_line(300, 'x');
    const std::vector<std::string> lines = journal_lines("first\n" + long_line + "\n");
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], std::string(220, 'x'));
    // Characters, not bytes.
    const std::vector<std::string> wide =
        journal_lines(std::string(300 / 2, 'a') + "\u00e9\u00e9" + std::string(100, 'b'));
    ASSERT_EQ(wide.size(), 1U);
    EXPECT_EQ(wide[0], std::string(150, 'a') + "\u00e9\u00e9" + std::string(68, 'b'));
}

// A later line overrides an earlier one for the same key, "metered" has no '=' and is skipped, and
// spaces around '=' are trimmed; a missing file reads as an empty policy.
TEST(UpdateReaders, ThePolicyFileKeepsTheLastValueAndIgnoresLinesWithoutEquals) {
    const UpdatePolicy policy = parse_update_policy("schedule = weekly\nmetered\nschedule=daily\n");
    EXPECT_EQ(policy, (UpdatePolicy{{"schedule", "daily"}}));
    EXPECT_TRUE(read_update_policy("/nonexistent/update-policy").empty());
}

// One text for each pairing of the two inputs: whether the confirmation timer is on, and whether a
// previous image label is known.
TEST(UpdateReaders, RollbackProtectionTexts) {
    EXPECT_EQ(rollback_protection_text(true, "A"), "Protected \u00b7 fallback available: A");
    EXPECT_EQ(rollback_protection_text(true, std::nullopt),
              "Boot confirmation active \u00b7 no previous image retained yet");
    EXPECT_EQ(rollback_protection_text(false, "A"),
              "Fallback available (A); automatic confirmation not reported");
    EXPECT_EQ(rollback_protection_text(false, std::nullopt),
              "Rollback protection state is not reported");
}

}  // namespace
}  // namespace settings::testing
