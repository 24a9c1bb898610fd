/*
 * Tests parse_key_action on identifiers made of a prefix, a name, a colon and a path. It also
 * shows that FakeWidget's inherited perform_key_action reaches perform_action only for identifiers
 * that parse. The path is a slash-separated list of unsigned 64-bit numbers, each with at most one
 * leading plus and any number of leading zeros. The name may be empty and may itself contain
 * colons.
 */
#include "toolkit/key_action.hpp"

#include <gtest/gtest.h>

#include "fake_widget.hpp"

namespace mirn::toolkit {
namespace {

TEST(KeyAction, IdentifiersThatParse) {
    struct Case {
        const char* name;
        std::string_view identifier;
        std::string_view key_name;
        std::vector<std::uint64_t> path;
    };
    // Splitting at the last colon means "row:item:1/2" gives the name "row:item" and the path {1,
    // 2}.
    const Case cases[] = {
        {"name and path 0", "mirn.key-action:save:0", "save", {0}},
        {"name with a colon splits at the last",
         "mirn.key-action:row:item:1/2",
         "row:item",
         {1, 2}},
        {"leading plus", "mirn.key-action:save:+7", "save", {7}},
        {"empty name", "mirn.key-action::3", "", {3}},
        {"largest 64-bit number",
         "mirn.key-action:n:18446744073709551615",
         "n",
         {18446744073709551615u}},
        {"leading zeros", "mirn.key-action:n:007/+00", "n", {7, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse_key_action(c.identifier);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->name, c.key_name);
        EXPECT_EQ(parsed->path, c.path);
    }
}

TEST(KeyAction, IdentifiersThatAreRefusedAndNeverPerform) {
    struct Case {
        const char* name;
        std::string_view identifier;
    };
    // Each case breaks one rule: the text after the prefix needs its own colon, no path segment
    // may be empty, only a single leading plus is allowed as a sign, only digits may follow it, no
    // value may exceed 18446744073709551615, and the prefix must match exactly, including case.
    const Case cases[] = {
        {"number without a colon", "mirn.key-action:5"},
        {"empty path", "mirn.key-action:save:"},
        {"two slashes in a row", "mirn.key-action:save:1//2"},
        {"trailing slash", "mirn.key-action:save:1/"},
        {"leading slash", "mirn.key-action:save:/1"},
        {"negative number", "mirn.key-action:save:-1"},
        {"lone minus", "mirn.key-action:save:-"},
        {"lone plus", "mirn.key-action:save:+"},
        {"two plus signs", "mirn.key-action:save:++1"},
        {"other character", "mirn.key-action:save:1a"},
        {"space", "mirn.key-action:save: 1"},
        {"overflow", "mirn.key-action:save:18446744073709551616"},
        {"prefix in other case", "MIRN.KEY-ACTION:save:0"},
        {"no prefix", "key-action:save:0"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parse_key_action(c.identifier));
        testing::FakeWidget widget;
        // The widget would agree to perform, so a false result can only come from the parse check,
        // and perform_calls must stay 0.
        widget.performs = true;
        EXPECT_FALSE(widget.perform_key_action(c.identifier, WidgetAction::Click, {},
                                               ActionOrigin::Automation));
        EXPECT_EQ(widget.perform_calls, 0);
    }
}

TEST(KeyAction, AWellFormedIdentifierAnswersTheWidgetsOwnPerformAction) {
    testing::FakeWidget performer;
    performer.performs = true;
    EXPECT_TRUE(performer.perform_key_action("mirn.key-action:save:0", WidgetAction::Click, {},
                                             ActionOrigin::Person));
    EXPECT_EQ(performer.perform_calls, 1);

    testing::FakeWidget refuser;
    EXPECT_FALSE(refuser.perform_key_action("mirn.key-action:save:0", WidgetAction::Click, {},
                                            ActionOrigin::Person));
    // A parsed identifier still calls perform_action once, and the refuser's default performs
    // value of false becomes the answer.
    EXPECT_EQ(refuser.perform_calls, 1);
}

}  // namespace
}  // namespace mirn::toolkit
