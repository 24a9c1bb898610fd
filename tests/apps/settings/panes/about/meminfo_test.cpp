// The reader of the kernel's memory figures.
#include "panes/about/meminfo.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace settings::panes::about {
namespace {

TEST(Meminfo, ReadsTheFieldInBytes) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::uint64_t> bytes;
    };
    // The first MemTotal line at the start of a line decides, and its kB figure times 1024 is the
    // result. An unparsable first figure gives no value even when a later line holds 4 kB.
    // Overflow clamps to the 64-bit maximum.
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
    // Each case asks for MemTotal, and the case name labels a failure.
    for (const Case& c : cases) EXPECT_EQ(meminfo_bytes(c.text, "MemTotal"), c.bytes) << c.name;
}

}  // namespace
}  // namespace settings::panes::about
