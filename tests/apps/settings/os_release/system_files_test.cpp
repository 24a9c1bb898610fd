// The reader of the release file.
#include <gtest/gtest.h>

#include "os_release/os_release.hpp"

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

}  // namespace
}  // namespace settings
