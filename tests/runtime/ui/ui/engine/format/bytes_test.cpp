/*
 * Checks both byte formatters against one table: bytes steps by 1024 with KiB-style units,
 * bytes_si steps by 1000, and both show one decimal once past plain bytes.
 */
#include "ui/format/bytes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace mirn::ui::format {
namespace {

TEST(FormatBytes, BinaryAndDecimalUnits) {
    struct Case {
        std::uint64_t count;
        const char* binary;
        const char* decimal;
    };
    // 1048575 is one byte under 1 MiB, yet it must read 1.0 MiB: a value that would round to
    // 1024.0 KiB moves up a unit.
    const Case cases[] = {
        {0, "0 B", "0 B"},
        {999, "999 B", "999 B"},
        {1000, "1000 B", "1.0 kB"},
        {1023, "1023 B", "1.0 kB"},
        {1024, "1.0 KiB", "1.0 kB"},
        {1536, "1.5 KiB", "1.5 kB"},
        {1048575, "1.0 MiB", "1.0 MB"},
        {16710180864ULL, "15.6 GiB", "16.7 GB"},
        {std::numeric_limits<std::uint64_t>::max(), "16.0 EiB", "18.4 EB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(bytes(c.count), c.binary);
        EXPECT_EQ(bytes_si(c.count), c.decimal);
    }
}

}  // namespace
}  // namespace mirn::ui::format
