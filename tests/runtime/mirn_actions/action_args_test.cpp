/*
 * Tests ActionArgs parsed from a JSON object. Each typed reader answers only for a member of
 * exactly its kind, and to_json writes the members back in their original order with nested values
 * intact.
 */
#include "mirn_actions/action_args.hpp"

#include <gtest/gtest.h>

namespace mirn::actions {
namespace {

// A numeric-looking string stays text, and null or list members answer nothing from every reader.
// An absent name behaves like any other mismatch.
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

TEST(ActionArgs, JsonRoundTripKeepsMemberOrderAndCompoundMembers) {
    const char* text = R"({"zeta":1.5,"alpha":"a","list":[1,{"b":null}],"flag":false})";
    auto args = ActionArgs::from_json(text);
    ASSERT_TRUE(args);
    EXPECT_EQ(args->to_json(), text);
    // Parsing the written text again must give arguments equal to the first ones.
    EXPECT_EQ(ActionArgs::from_json(args->to_json()), args);

    // with returns the arguments with one member set. Repeating a name keeps its first position
    // but takes the new value, and the number 1.0 keeps its decimal point when written.
    ActionArgs built = ActionArgs().with("choice", "a").with("value", 1.0).with("choice", "b");
    EXPECT_EQ(built.to_json(), R"({"choice":"b","value":1.0})") << "set replaces in place";
}

}  // namespace
}  // namespace mirn::actions
