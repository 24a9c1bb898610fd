// The saves of a page's controls, answered in the order they began: the refusal a person reads is
// the first, and nothing begun after it is said over it.
#include "panes/kit/control_saves.hpp"

#include <gtest/gtest.h>

#include <expected>

#include "actions/action_error.hpp"

namespace settings::panes {
namespace {

mirn::actions::LaterAnswer::Result refused(const char* why) {
    return std::unexpected(mirn::actions::ActionError::rejected(why));
}

// Two changes wait side by side on another program's lock, the later one already running when
// the first is refused: whether its refusal comes in the same look or a later one, the page says
// the first.
TEST(ControlSaves, ARefusalBehindOneAlreadyRefusedIsNotSaidOverIt) {
    for (const bool same_look : {true, false}) {
        SCOPED_TRACE(same_look ? "answered together" : "answered a turn apart");
        ControlSaves saves;
        const mirn::actions::LaterAnswer first = saves.begin({"region.currency"});
        const mirn::actions::LaterAnswer second = saves.begin({"region.first_day"});
        // It runs: it cannot be withdrawn any more.
        second.on_withdraw([] { return false; });
        first.give(refused("another program is changing the settings"));
        if (same_look) second.give(refused("another program is changing the settings"));
        const ControlSaves::Answers answers = saves.take_answers();
        ASSERT_TRUE(answers.refused.has_value());
        EXPECT_EQ(answers.refused->control, "region.currency");
        if (!same_look) {
            second.give(refused("another program is changing the settings"));
            const ControlSaves::Answers later = saves.take_answers();
            EXPECT_TRUE(later.changed);
            EXPECT_FALSE(later.refused.has_value()) << later.refused->control;
            EXPECT_FALSE(later.saved);
        }
        EXPECT_FALSE(saves.waiting());
    }
}

}  // namespace
}  // namespace settings::panes
