// The reader of the release file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "os_release/os_release.hpp"
#include "support/hostile_files.hpp"

namespace settings {
namespace {

TEST(OsRelease, ReadsFieldsWithTheirQuotesStripped) {
    const OsRelease release = parse_os_release(
        "# comment\n"
        "  NAME=\"Mirn\"  \n"
        "PRETTY_NAME=\"\"\n"
        "PRETTY_NAME='Mirn 3 (Aster)'\n"
        "PRETTY_NAME=\"Second\"\n"
        "VERSION_ID=3\n"
        "no equals sign\n"
        "=orphan\n");
    EXPECT_EQ(release.find("NAME"), "Mirn");
    // An empty value is skipped; the first non-empty one is kept.
    EXPECT_EQ(release.find("PRETTY_NAME"), "Mirn 3 (Aster)");
    EXPECT_EQ(release.find("VERSION_ID"), "3");
    EXPECT_EQ(release.find("ID"), std::nullopt);
    EXPECT_EQ(release.fields.size(), 3u);
}

TEST(OsRelease, AnUnreadableFileIsNone) {
    EXPECT_FALSE(read_os_release("/nonexistent/os-release").has_value());
}

// The release file is read on the way to a page, so nothing at its place may hold or bloat it.
TEST(OsRelease, HostileFilesAreAnsweredAtOnce) {
    char pattern[] = "/tmp/mirn-os-release-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);
    for (const auto& [name, answer, kept] :
         mirn::testing::answers_to_hostile_files(root / "os-release", [&]() -> std::string {
             const std::optional<OsRelease> release = read_os_release(root / "os-release");
             return release ? "fields: " + std::to_string(release->fields.size()) : "none";
         })) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(answer) << "the read hung, grew without bound or died";
        EXPECT_EQ(*answer, name == "a broken file" ? "fields: 0" : "none");
        EXPECT_TRUE(kept);
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace settings
