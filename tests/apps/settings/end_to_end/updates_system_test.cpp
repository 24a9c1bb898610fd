// The Updates section of the real program on the machine's own services, without a simulated
// device: bootc and systemctl are the logging fakes on PATH, or are taken away.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;
using testing::RunningApp;

constexpr const char* kUpdatesOnTheMachine = "settings.section:updates";
constexpr const char* kBootcMissing =
    "Image updates cannot be checked: bootc is not available on this system.";
constexpr const char* kBootcUnanswered =
    "Image updates cannot be checked: bootc did not give this system's image status.";

class UpdatesOnTheSystem : public ::testing::Test {
  protected:
    // The machine's own services; `alone`: the fakes folder is the whole PATH, so that a fake
    // taken away is not installed anywhere.
    void launch(bool alone = false) {
        std::vector<std::string> env{"MIRN_DEVICE_STATE="};
        if (alone) env.push_back("PATH=" + app().fakes_folder().string());
        ASSERT_TRUE(app().launch(std::chrono::seconds(20), env)) << app().error();
        const json opened =
            testing::finished(app(), testing::invoke(app(), kUpdatesOnTheMachine, "open", "{}"));
        ASSERT_EQ(opened["state"], "completed") << opened;
    }
    bool shows(const std::string& text) { return testing::shows_soon(app(), text); }
    json node(const std::string& id) {
        return testing::node_with_id(testing::accessibility(app()), id);
    }
    bool offered(const std::string& id) {
        const json found = node(id);
        EXPECT_FALSE(found.is_null()) << id;
        return found["states"]["enabled"] == true;
    }

    // A new program on a new bus, for the next case.
    void fresh() { holder_ = std::make_unique<RunningApp>(); }
    RunningApp& app() { return *holder_; }

    std::unique_ptr<RunningApp> holder_ = std::make_unique<RunningApp>();
};

TEST_F(UpdatesOnTheSystem, WhenBootcCannotBeAskedThePageSaysSoAndClaimsNoState) {
    struct Case {
        const char* name;
        std::function<void(RunningApp&)> setup;
        bool alone;
        std::string reason;
        bool check_offered;
        const char* frame;
    };
    const std::vector<Case> cases = {
        {"not installed", [](RunningApp& app) { app.remove_fake("bootc"); }, true,
         "Reason: bootc is not installed", false, "settings-window-updates-no-bootc"},
        {"exits non-zero", [](RunningApp& app) { app.answer_fake("bootc", "", 1); }, false,
         "Reason: bootc status exited with status 1", true, nullptr},
        {"invalid JSON",
         [](RunningApp& app) { app.answer_fake("bootc", "System is not deployed via bootc.", 0); },
         false, "Reason: bootc status answered with something that is not a status report", true,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.setup(app());
        launch(c.alone);
        // Not installed is told apart from a bootc that ran and gave no status.
        const char* cannot_check = c.check_offered ? kBootcUnanswered : kBootcMissing;
        ASSERT_TRUE(shows(cannot_check)) << testing::accessibility(app()).dump();
        EXPECT_TRUE(shows(c.reason));
        EXPECT_TRUE(shows("Update status cannot be checked"));
        const std::string page = testing::accessibility(app()).dump();
        for (const char* claim :
             {"Your system is up to date.", "No staged update", "Restart & update",
              "There is no previous image on this machine yet."}) {
            EXPECT_EQ(page.find(claim), std::string::npos) << claim;
        }
        EXPECT_TRUE(node("settings.updates.restart").is_null());
        EXPECT_EQ(offered("settings.updates.check"), c.check_offered);
        // The policy file's defaults stay, and so do their controls.
        EXPECT_TRUE(offered("updates.schedule"));
        EXPECT_TRUE(offered("updates.metered"));
        if (c.frame != nullptr) {
            EXPECT_TRUE(testing::save_frame(app(), c.frame));
        }
        const std::vector<std::string> calls = app().fake_calls();
        EXPECT_EQ(std::ranges::count(calls, "bootc status --format json") > 0, !c.alone);
        EXPECT_TRUE(std::ranges::none_of(calls, [](const std::string& call) {
            return call.starts_with("systemctl start") || call == "systemctl reboot";
        }));
    }
}

TEST_F(UpdatesOnTheSystem, WhenBootcAnswersThePageIsAsBefore) {
    app().answer_fake("bootc", R"({"status":{"staged":null,"rollback":null}})", 0);
    app().answer_fake("systemctl", "enabled\n", 0);
    launch();
    ASSERT_TRUE(shows("Your system is up to date.")) << testing::accessibility(app()).dump();
    EXPECT_TRUE(shows("No staged update"));
    EXPECT_TRUE(shows("There is no previous image on this machine yet."));
    const std::string page = testing::accessibility(app()).dump();
    EXPECT_EQ(page.find("cannot be checked"), std::string::npos);
    EXPECT_TRUE(offered("settings.updates.check"));
    EXPECT_TRUE(offered("updates.auto"));
}

// A check stages what there is and then asks bootc what is staged: when bootc gives no answer
// then, the check says it could not tell, where it said the system was up to date.
TEST_F(UpdatesOnTheSystem, ACheckAfterWhichBootcGivesNoStatusSaysItCouldNotTell) {
    app().answer_fake("bootc", R"({"status":{"staged":null,"rollback":null}})", 0);
    app().answer_fake("systemctl", "enabled\n", 0);
    launch();
    ASSERT_TRUE(shows("Your system is up to date.")) << testing::accessibility(app()).dump();

    app().answer_fake("bootc", "", 1, "error: the update daemon is not running\n");
    const json checked =
        testing::finished(app(), testing::invoke(app(), kUpdatesOnTheMachine, "check", "{}"));
    EXPECT_EQ(checked["state"], "failed") << checked;
    const std::string why = "Updates could not be checked: bootc status exited with status 1";
    const std::string said = checked["message"].is_string() ? checked["message"].get<std::string>() : "";
    EXPECT_TRUE(said.starts_with(why)) << checked;
    EXPECT_TRUE(shows(said));
    EXPECT_TRUE(shows("Update status cannot be checked"));
    const std::string page = testing::accessibility(app()).dump();
    for (const char* claim : {"Checked for updates", "Your system is up to date."}) {
        EXPECT_EQ(page.find(claim), std::string::npos) << claim;
    }
}

TEST_F(UpdatesOnTheSystem, WithoutSystemctlNoChangeIsOfferedAndARequestSaysWhatFails) {
    app().answer_fake("bootc", R"({"status":{"staged":{"version":"43"},
        "rollback":{"image":{"image":{"image":"quay.io/mirn/os:41"}}}}})",
                      0);
    app().remove_fake("systemctl");
    launch(/*alone=*/true);
    ASSERT_TRUE(shows("Update ready: 43")) << testing::accessibility(app()).dump();
    EXPECT_TRUE(shows("Changes cannot be made here: systemctl is not installed."));
    for (const char* id : {"settings.updates.restart", "settings.updates.check", "updates.schedule",
                           "updates.metered"}) {
        EXPECT_FALSE(offered(id)) << id;
    }
    // Without the timer's state there is no switch for it at all.
    EXPECT_TRUE(node("updates.auto").is_null());
    // The review only opens a page; its confirmation would start a unit.
    EXPECT_TRUE(offered("settings.updates.rollback"));
    EXPECT_TRUE(testing::save_frame(app(), "settings-window-updates-no-systemctl"));

    const json daily = testing::finished(
        app(), testing::invoke(app(), kUpdatesOnTheMachine, "schedule", R"({"choice":"Daily"})"));
    EXPECT_EQ(daily["state"], "failed") << daily;
    EXPECT_EQ(daily["message"],
              "Download schedule could not be changed: systemctl command failed: program "
              "\"systemctl\" was not found");
}

// The schedule and the metered policy are offered whatever systemd says of the policy unit; a
// change that fails says so with systemctl's own text, and the control shows the value in force
// again.
TEST_F(UpdatesOnTheSystem, AFailedPolicyChangeGivesSystemctlsTextAndShowsTheValueInForce) {
    const std::string refused = "Failed to start the unit: Unit not found.";
    app().answer_fake("bootc", R"({"status":{"staged":null,"rollback":null}})", 0);
    app().answer_fake("systemctl", "", 5, refused + "\n");
    launch();
    ASSERT_TRUE(shows("Your system is up to date.")) << testing::accessibility(app()).dump();
    ASSERT_TRUE(offered("updates.schedule"));
    ASSERT_TRUE(offered("updates.metered"));

    const std::string schedule = node("updates.schedule").value("value", "");
    const std::string wanted = schedule == "Weekly" ? "Daily" : "Weekly";
    const json picked = testing::finished(
        app(), testing::invoke(app(), kUpdatesOnTheMachine, "schedule",
                               json{{"choice", wanted}}.dump()));
    EXPECT_EQ(picked["state"], "failed") << picked;
    EXPECT_EQ(picked["message"], "Download schedule could not be changed: " + refused);
    EXPECT_TRUE(shows("Download schedule could not be changed: " + refused));
    EXPECT_TRUE(testing::becomes(
        [&] { return node("updates.schedule").value("value", "") == schedule; }));

    const bool metered = node("updates.metered")["states"]["checked"] == true;
    const json switched = testing::finished(
        app(), testing::invoke(app(), kUpdatesOnTheMachine, "metered",
                               json{{"value", !metered}}.dump()));
    EXPECT_EQ(switched["state"], "failed") << switched;
    EXPECT_EQ(switched["message"], "Metered-network policy could not be changed: " + refused);
    EXPECT_TRUE(testing::becomes(
        [&] { return (node("updates.metered")["states"]["checked"] == true) == metered; }));
    EXPECT_TRUE(testing::save_frame(app(), "settings-window-updates-policy-refused"));

    const std::vector<std::string> calls = app().fake_calls();
    EXPECT_EQ(std::ranges::count(calls, "systemctl is-enabled mirn-update-policy@.service"), 0);
    const std::string unit =
        std::string("mirn-update-policy@schedule-") + (wanted == "Weekly" ? "weekly" : "daily");
    EXPECT_EQ(std::ranges::count(calls, "systemctl start --wait " + unit + ".service"), 1);
}

}  // namespace
}  // namespace settings
