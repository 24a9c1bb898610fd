/*
 * Checks that new_v4 gives 36-character lowercase hex ids with hyphens at positions 8, 13, 18 and
 * 23. The version digit must be 4, the variant digit one of 8, 9, a or b, and no id may repeat
 * among 64 draws.
 */
#include "uuid/uuid.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

TEST(Uuid, NewV4HasTheTextFormVersionAndVariant) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string id = mirn::uuid::new_v4();
        ASSERT_EQ(id.size(), 36U) << id;
        for (std::size_t at = 0; at < id.size(); ++at) {
            if (at == 8 || at == 13 || at == 18 || at == 23) {
                EXPECT_EQ(id[at], '-') << id;
            } else {
                EXPECT_TRUE(is_lower_hex(id[at])) << id;
            }
        }
        EXPECT_EQ(id[14], '4') << "version nibble of " << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << "variant of " << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 64U);
}

}  // namespace
