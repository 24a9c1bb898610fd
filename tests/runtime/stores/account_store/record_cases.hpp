#pragma once

// One table format for the JSON of every account record: a case either reads and writes back
// exactly `expect`, or fails with an error that contains `expect`.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "json/json.hpp"

namespace mirn::account_store::testing {

struct RecordCase {
    const char* name;
    std::string input;
    bool reads;
    std::string expect;  // the written form, or a part of the error text
};

template <class T>
void check_record_cases(std::span<const RecordCase> cases) {
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = mirn::json::read<T>(c.input);
        if (c.reads) {
            ASSERT_TRUE(read.has_value()) << read.error().message;
            EXPECT_EQ(mirn::json::write(*read), c.expect);
            // What is written reads back as the same value.
            const auto again = mirn::json::read<T>(mirn::json::write(*read));
            ASSERT_TRUE(again.has_value());
            EXPECT_EQ(*again, *read);
        } else {
            ASSERT_FALSE(read.has_value()) << mirn::json::write(*read);
            EXPECT_NE(read.error().message.find(c.expect), std::string::npos)
                << read.error().message;
        }
    }
}

}  // namespace mirn::account_store::testing
