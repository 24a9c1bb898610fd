/*
 * Tests ActionArgs, the JSON-object arguments of an action. The tests cover its typed readers, an
 * exact JSON round trip that keeps member order, the with() builder, and a table of hostile
 * argument texts. Each hostile text must be refused with a parser message that gives line and
 * column, or else be read and survive a round trip.
 */
#include "actions/action_args.hpp"

#include <gtest/gtest.h>

#include "support/hostile_json.hpp"

namespace mirn::actions {
namespace {

// A reader answers only when the member exists and has that reader's JSON kind: the text "80" is
// not a number, and null, arrays and absent names give nothing from all three readers.
TEST(ActionArgs, TypedReadersAnswerNothingForAbsentOrOtherKinds) {
    auto args = ActionArgs::from_json(
        R"({"value":true,"percent":"80","level":0.25,"none":null,"list":[1,{"a":2}]})");
    ASSERT_TRUE(args);
    struct Case {
        const char* name;
        std::optional<bool> boolean;
        std::optional<double> number;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"value", true, std::nullopt, std::nullopt},
        {"percent", std::nullopt, std::nullopt, "80"},
        {"level", std::nullopt, 0.25, std::nullopt},
        {"none", std::nullopt, std::nullopt, std::nullopt},
        {"list", std::nullopt, std::nullopt, std::nullopt},
        {"absent", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(args->boolean(c.name), c.boolean);
        EXPECT_EQ(args->number(c.name), c.number);
        EXPECT_EQ(args->text(c.name), c.text);
    }
}

// to_json must reproduce the input text exactly, including the unsorted member order, nested
// values and the number 1.5. Parsing that output must then give an equal object.
TEST(ActionArgs, JsonRoundTripKeepsMemberOrderAndCompoundMembers) {
    const char* text = R"({"zeta":1.5,"alpha":"a","list":[1,{"b":null}],"flag":false})";
    auto args = ActionArgs::from_json(text);
    ASSERT_TRUE(args);
    EXPECT_EQ(args->to_json(), text);
    EXPECT_EQ(ActionArgs::from_json(args->to_json()), args);

    // with() on a name already present replaces its value in its original position, so "choice"
    // stays first with "b". A double such as 1.0 is written with its decimal point.
    ActionArgs built = ActionArgs().with("choice", "a").with("value", 1.0).with("choice", "b");
    EXPECT_EQ(built.to_json(), R"({"choice":"b","value":1.0})") << "set replaces in place";
}

// The robustness suite's table for action arguments: every hostile argument text is refused with
// a message, or read.
std::string nested(std::size_t depth) {
    return "{\"a\":" + mirn::testing::nested_arrays(depth) + "}";
}

// A depth of 127 must be read while 75,000 hits the recursion limit. 100,000 distinct members are
// read, but repeating one name is refused even though a parser could simply keep the last value.
// The other messages come from the JSON parser with its line and column.
TEST(HostileActionArgs, AreRefusedWithAMessageOrRead) {
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // empty: read
    };
    const std::string not_json = "arguments are not valid JSON: ";
    const Case cases[] = {
        {"a member nested 75,000 deep", nested(75'000),
         not_json + "recursion limit exceeded at line 1 column 133"},
        {"a member as deep as the budget allows", nested(127), ""},
        {"100,000 members", mirn::testing::object_of_members(100'000, true), ""},
        {"one name 100,000 times", mirn::testing::object_of_members(100'000, false),
         "arguments name a member more than once"},
        {"text that is not UTF-8", "{\"a\":\"\xFF\"}",
         not_json + "invalid UTF-8 at line 1 column 7"},
        {"a lone surrogate", R"({"a":"\ud800"})",
         not_json + "invalid unicode code point at line 1 column 12"},
        {"a number beyond doubles", R"({"a":1e999})",
         not_json + "number out of range at line 1 column 10"},
        {"a second document", "{} {}", not_json + "trailing characters at line 1 column 4"},
        {"nothing", "", not_json + "EOF while parsing a value at line 1 column 0"},
        {"a NUL byte", std::string("{\"a\":\0}", 7),
         not_json + "expected value at line 1 column 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto args = ActionArgs::from_json(c.text);
        if (c.error.empty()) {
            ASSERT_TRUE(args) << args.error().text();
            // Anything that was read must also round-trip through to_json.
            EXPECT_EQ(ActionArgs::from_json(args->to_json()), args);
        } else {
            ASSERT_FALSE(args);
            EXPECT_EQ(args.error().message, c.error);
        }
    }
}

}  // namespace
}  // namespace mirn::actions
