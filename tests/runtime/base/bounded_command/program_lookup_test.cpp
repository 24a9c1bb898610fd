/*
 * Checks find_program, which turns a program name and an optional colon-separated search string
 * into the path of an executable file, or answers not_found. The cases pin down the search order
 * and what the search passes over. A later folder is tried only when earlier ones hold no
 * executable file of that name, and folders never match. A path is checked as given, and empty and
 * relative entries are ignored. With no search string at all, the system folders are used.
 */
#include "bounded_command/program_lookup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fake_helpers.hpp"

namespace mirn::bounded_command {
namespace {

TEST(ProgramLookup, FollowsSearchPathLikeExecvp) {
    const testing::FakeHelpers helpers;
    const auto first = helpers.dir() / "first";
    const auto second = helpers.dir() / "second";
    std::filesystem::create_directories(first);
    // A folder named like a program sits in the second search folder and must not count as a
    // match.
    std::filesystem::create_directories(second / "folder-named-tool");
    auto place = [](const std::filesystem::path& folder, const char* name, bool executable) {
        const auto path = folder / name;
        std::ofstream(path) << "#!/bin/sh\n";
        using std::filesystem::perms;
        std::filesystem::permissions(path, executable ? perms::owner_all : perms::owner_read);
        return path;
    };
    place(first, "both", true);
    const auto second_both = place(second, "both", true);
    // The file is readable only in the first folder and executable in the second, so the lookup
    // must move on to second/exec-later.
    place(first, "exec-later", false);
    const auto exec_later = place(second, "exec-later", true);
    const std::string search = first.string() + ":" + second.string();

    struct Case {
        const char* name;
        std::string program;
        std::optional<std::filesystem::path> found;
    };
    const Case cases[] = {
        {"the first folder wins", "both", first / "both"},
        {"a non-executable file is passed over", "exec-later", exec_later},
        {"a folder is not a program", "folder-named-tool", std::nullopt},
        {"a name missing everywhere", "absent", std::nullopt},
        {"a path is taken as given", second_both.string(), second_both},
        {"a missing path is not found", (first / "absent").string(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = find_program(c.program, search);
        if (c.found) {
            // The streamed text is evaluated only when the assertion fails, so error() is called
            // only when there is an error.
            ASSERT_TRUE(found.has_value()) << found.error().text();
            EXPECT_EQ(*found, *c.found);
        } else {
            ASSERT_FALSE(found.has_value());
            EXPECT_EQ(found.error().kind(), ErrorKind::not_found);
        }
    }
}

TEST(ProgramLookup, EmptyAndRelativeEntriesArePassedOver) {
    const testing::FakeHelpers helpers;
    const auto tool = helpers.add("tool", "exit 0");
    const auto previous = std::filesystem::current_path();
    // In the helper folder, "." would reach tool if relative entries were used. The previous
    // folder is restored before any ASSERT can return early and leave the working folder changed.
    std::filesystem::current_path(helpers.dir());
    // All three entries are empty or relative, so tool is not found even though it sits in the
    // working folder.
    const auto from_cwd = find_program("tool", std::string_view(":.:./"));
    // The same relative entries followed by the absolute helper folder do find it.
    const auto absolute = find_program("tool", ":." + std::string(":") + helpers.dir().string());
    std::filesystem::current_path(previous);
    ASSERT_FALSE(from_cwd.has_value());
    EXPECT_EQ(from_cwd.error().kind(), ErrorKind::not_found);
    ASSERT_TRUE(absolute.has_value()) << absolute.error().text();
    EXPECT_EQ(*absolute, tool);
}

TEST(ProgramLookup, UnsetSearchPathUsesSystemFolders) {
    const auto found = find_program("sh", std::nullopt);
    ASSERT_TRUE(found.has_value()) << found.error().text();
    // With no search string, sh must come from one of the two usual system folders.
    EXPECT_TRUE(*found == "/bin/sh" || *found == "/usr/bin/sh") << *found;
}

}  // namespace
}  // namespace mirn::bounded_command
