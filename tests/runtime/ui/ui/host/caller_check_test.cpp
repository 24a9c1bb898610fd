/*
 * Runs `check_caller` over a table of caller and owner ids and expects service only when the
 * caller is known and equal to the owner, with root getting no exception either way and every
 * refusal carrying a message.
 */
#include "ui/host/caller_check.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace mirn::ui::host {
namespace {

TEST(CallerCheck, OnlyTheProgramsOwnUserIsServed) {
    struct Case {
        const char* name;
        std::optional<uid_t> caller;
        uid_t own;
        bool served;
    };
    const Case cases[] = {
        {"same user", 1000, 1000, true},
        {"another user", 1001, 1000, false},
        {"root calling a user's program", 0, 1000, false},
        {"a user calling root's program", 1000, 0, false},
        {"caller unknown", std::nullopt, 1000, false},
    };
    for (const Case& c : cases) {
        auto checked = check_caller(c.caller, c.own);
        EXPECT_EQ(checked.has_value(), c.served) << c.name;
        if (!checked) {
            // A refusal must say why, so an empty error string fails the case as well.
            EXPECT_FALSE(checked.error().empty()) << c.name;
        }
    }
}

}  // namespace
}  // namespace mirn::ui::host
