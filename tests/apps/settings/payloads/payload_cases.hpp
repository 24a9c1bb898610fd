#pragma once

// Shared checks for the payload tests of every enumeration family.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "payloads/payload.hpp"

namespace settings::actions::testing {

// Every variant of T, in declaration order, as the writer emits it: each reads back as the
// variant at its position and is written again byte for byte, by both reader sets.
template <Payload T>
void expect_round_trip(const std::vector<std::string>& payloads) {
    ASSERT_EQ(payloads.size(), std::variant_size_v<T>) << "one payload per variant";
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        const auto& payload = payloads[i];
        const auto value = parse_operation<T>(payload);
        ASSERT_TRUE(value.has_value()) << payload << ": " << value.error().message;
        EXPECT_EQ(value->index(), i) << payload;
        EXPECT_EQ(operation_json(*value), payload);
        EXPECT_EQ(operation_json(*value), operation_json(*value)) << payload;
        if constexpr (TextReadOperation<T>) {
            const auto text = parse_operation_text<T>(payload);
            ASSERT_TRUE(text.has_value()) << payload << ": " << text.error().message;
            EXPECT_EQ(*text, *value) << payload;
        }
    }
}

// Another spelling of a value, and the canonical text it is written back as.
struct FormCase {
    const char* name;
    std::string input;
    std::string written;
};

template <Payload T>
void expect_forms(std::span<const FormCase> cases) {
    for (const auto& c : cases) {
        const auto value = parse_operation<T>(c.input);
        ASSERT_TRUE(value.has_value()) << c.name << ": " << value.error().message;
        EXPECT_EQ(operation_json(*value), c.written) << c.name;
        const auto canonical = parse_operation<T>(c.written);
        ASSERT_TRUE(canonical.has_value()) << c.name << ": " << canonical.error().message;
        EXPECT_EQ(*canonical, *value) << c.name;
    }
}

struct ErrorCase {
    const char* name;
    std::string input;
    std::string message;
};

// Both reader sets refuse with the same message.
template <Payload T>
void expect_errors(std::span<const ErrorCase> cases) {
    for (const auto& c : cases) {
        const auto value = parse_operation<T>(c.input);
        ASSERT_FALSE(value.has_value()) << c.name;
        EXPECT_EQ(value.error().message, c.message) << c.name << "\n  input: " << c.input;
        if constexpr (TextReadOperation<T>) {
            const auto text = parse_operation_text<T>(c.input);
            ASSERT_FALSE(text.has_value()) << c.name;
            EXPECT_EQ(text.error().message, c.message) << c.name;
        }
    }
}

}  // namespace settings::actions::testing
