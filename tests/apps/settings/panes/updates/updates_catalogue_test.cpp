// What the Updates section offers to automation: the actions in order, their kinds, marks,
// contracts and payloads, and the bindings the page's controls use.

#include "panes/updates/updates_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings::testing {
namespace {

namespace ma = mirn::actions;
using panes::updates::updates_resource;

// Linear search by id, returning nullptr when nothing matches so callers can ASSERT_NE before
// using the result.
const ma::ActionSpec* action(const ma::Resource& resource, std::string_view id) {
    for (const ma::ActionSpec& spec : resource.actions()) {
        if (spec.id() == id) return &spec;
    }
    return nullptr;
}

// After "open" come exactly these nine actions in this order. Only restart, rollback and
// install-firmware are destructive, check and refresh-firmware change no state, and
// review-rollback is the one navigation action and the one without a contract.
TEST(UpdatesCatalogue, ActionsComeInOrderWithTheirKindsMarksAndPayloads) {
    const ma::Resource section = updates_resource();
    EXPECT_EQ(section.id(), "settings.section:updates");
    struct Case {
        std::string id;
        std::string label;
        ma::OperationKind kind;
        bool destructive;
        bool changes_state;
        bool contract;
        std::string args;
        std::string payload;
    };
    using K = ma::OperationKind;
    const std::vector<Case> cases = {
        {"automatic", "Set automatic updates", K::Effect, false, true, true, R"({"value":true})",
         R"({"SetAutomatic":{"enabled":true}})"},
        {"check", "Check for updates", K::Effect, false, false, true, "{}", R"("Check")"},
        {"restart", "Restart into staged update", K::Effect, true, true, true, "{}",
         R"("Restart")"},
        {"rollback", "Roll back to previous image", K::Effect, true, true, true, "{}",
         R"("Rollback")"},
        {"refresh-firmware", "Refresh firmware updates", K::Effect, false, false, true, "{}",
         R"("RefreshFirmware")"},
        {"install-firmware", "Install firmware updates", K::Effect, true, true, true, "{}",
         R"("InstallFirmware")"},
        {"review-rollback", "Review rollback", K::Navigation, false, false, false, "{}",
         R"("ReviewRollback")"},
        {"schedule", "Set update schedule", K::Effect, false, true, true, R"({"choice":"Weekly"})",
         R"({"SetSchedule":{"schedule":"Weekly"}})"},
        {"metered", "Set metered-network update policy", K::Effect, false, true, true,
         R"({"value":false})", R"({"SetMetered":{"allowed":false}})"},
    };
    // The extra action is the leading "open", which is why the loop reads actions at i + 1.
    ASSERT_EQ(section.actions().size(), cases.size() + 1);
    EXPECT_EQ(section.actions().front().id(), "open");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.id);
        const ma::ActionSpec& spec = section.actions()[i + 1];
        EXPECT_EQ(spec.id(), c.id);
        EXPECT_EQ(spec.label(), c.label);
        EXPECT_EQ(spec.kind(), c.kind);
        EXPECT_EQ(spec.is_destructive(), c.destructive);
        EXPECT_EQ(spec.effect().changes_state(), c.changes_state);
        ASSERT_EQ(spec.contract().has_value(), c.contract);
        if (c.contract) {
            EXPECT_EQ(spec.contract()->tags,
                      (std::vector<std::string>{"device-local", "system-update"}));
        }
        // Every action, navigation included, builds into the same operation name, with its
        // arguments turned into a tagged payload; for example {"value":true} becomes SetAutomatic
        // with enabled true.
        const auto built = spec.build_json(c.args);
        ASSERT_TRUE(built.has_value()) << built.error().message;
        EXPECT_EQ(built->operation, "settings.update-operation");
        EXPECT_EQ(built->payload, c.payload);
    }
}

// The schedule pick takes one parameter named "choice", and the switch and the pick each carry a
// fixed description.
TEST(UpdatesCatalogue, TheSwitchesAndThePickCarryTheirParameterAndDescription) {
    const ma::Resource section = updates_resource();
    const ma::ActionSpec* schedule = action(section, "schedule");
    ASSERT_NE(schedule, nullptr);
    ASSERT_EQ(schedule->params().size(), 1U);
    EXPECT_EQ(schedule->params()[0].name, "choice");
    const ma::ActionSpec* automatic = action(section, "automatic");
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->description(), "On or off on this device");
    EXPECT_EQ(schedule->description(), "Choose a value available on this device");
}

// Lookups return empty for an id the section does not offer, such as "nothing" or "reboot".
TEST(UpdatesCatalogue, BindingsFindTheirActionsAndNoneForAnUnknownId) {
    EXPECT_TRUE(panes::updates::updates_switch_binding("automatic").has_value());
    EXPECT_TRUE(panes::updates::updates_switch_binding("metered").has_value());
    EXPECT_FALSE(panes::updates::updates_switch_binding("nothing").has_value());
    EXPECT_TRUE(panes::updates::update_schedule_binding().has_value());
    EXPECT_TRUE(panes::updates::updates_action_binding("review-rollback").has_value());
    EXPECT_FALSE(panes::updates::updates_action_binding("reboot").has_value());
}

}  // namespace
}  // namespace settings::testing
