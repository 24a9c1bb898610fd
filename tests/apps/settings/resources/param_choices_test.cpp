/*
 * Tests set_param_choices, which returns a choice parameter whose choice list is replaced while
 * its name and label are kept. The owning-vector form and the span-of-views form must both keep
 * the first choices in order, up to 128.
 */
#include "resources/param_choices.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace settings::actions {
namespace {

namespace ma = mirn::actions;

TEST(SetParamChoices, KeepsTheFirstChoicesInOrderUpToTheLimit) {
    struct Case {
        std::size_t given;
        std::size_t kept;
    };
    // Boundary cases: with 129 or 300 names, only layout-0 to layout-127 remain; with 0, the list
    // ends up empty.
    const Case cases[] = {{0, 0}, {3, 3}, {128, 128}, {129, 128}, {300, 128}};
    std::vector<std::string> owned_names;
    for (std::size_t i = 0; i < 300; ++i) owned_names.push_back("layout-" + std::to_string(i));
    // Views into owned_names, which outlives every use of them in this test.
    const std::vector<std::string_view> static_names(owned_names.begin(), owned_names.end());
    // The base's "stale" choice must be replaced, not appended to, since no expected list contains
    // it.
    const ma::ActionParam base = ma::ActionParam::choice("choice", "Choice", {"stale"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const std::vector<std::string> expected(owned_names.begin(), owned_names.begin() + c.kept);
        const ma::ActionParam owned = set_param_choices(
            base, std::vector<std::string>(owned_names.begin(), owned_names.begin() + c.given));
        // The span is cut to the first c.given names, the same range as the owned vector above.
        const ma::ActionParam borrowed =
            set_param_choices(base, std::span(static_names).first(c.given));
        EXPECT_EQ(owned.choices, expected);
        EXPECT_EQ(borrowed.choices, expected);
        EXPECT_EQ(owned.name, "choice");
        EXPECT_EQ(borrowed.label, "Choice");
    }
}

}  // namespace
}  // namespace settings::actions
