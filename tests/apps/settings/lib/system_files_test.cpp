// The readers of the release file and of the kernel's memory figures.
#include <gtest/gtest.h>

#include <limits>

#include "lib/meminfo.hpp"
#include "lib/os_release.hpp"

namespace settings {
namespace {

TEST(OsRelease, ReadsFieldsWithTheirQuotesStripped) {
    // The parser trims each line and skips # comments, lines without '=' and lines with an empty
    // key. It strips one pair of double or single quotes and keeps the first non-empty value for
    // each key, so three fields remain.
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
    // A path that cannot be opened yields no value rather than an empty release.
    EXPECT_FALSE(read_os_release("/nonexistent/os-release").has_value());
}

TEST(Meminfo, ReadsTheFieldInBytes) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::uint64_t> bytes;
    };
    // Figures are in kB and come back multiplied by 1024: 16318536 kB is 16,710,180,864 bytes and
    // 2 kB is 2048. Only the first line whose name matches the field exactly at the line start
    // counts, and an overflowing product clamps to the 64-bit maximum.
    const Case cases[] = {
        {"a total", "MemTotal:       16318536 kB\nMemFree: 1 kB\n", 16'710'180'864ULL},
        {"the first line counts", "MemTotal: x kB\nMemTotal: 4 kB\n", std::nullopt},
        {"another field first", "MemFree: 9 kB\nMemTotal: 2 kB\n", 2048},
        {"a longer field name is another field", "MemTotalX: 9 kB\n", std::nullopt},
        {"no such line", "MemFree: 9 kB\n", std::nullopt},
        {"an indented line is not the field", " MemTotal: 9 kB\n", std::nullopt},
        {"saturating", "MemTotal: 18446744073709551615 kB\n",
         std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(meminfo_bytes(c.text, "MemTotal"), c.bytes) << c.name;
}

}  // namespace
}  // namespace settings
