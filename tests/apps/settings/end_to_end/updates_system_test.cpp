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
constexpr const char* kPolicyServiceMissing =
    "The download schedule and the metered-connection policy are changed by the system's update "
    "policy service (mirn-update-policy), which is not installed on this machine.";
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
        // systemctl knows no policy unit here: the schedule and the metered policy could only
        // fail, so they are no controls, and the page says why.
        EXPECT_TRUE(node("updates.schedule").is_null());
        EXPECT_TRUE(node("updates.metered").is_null());
        EXPECT_TRUE(shows("unavailable on this machine"));
        EXPECT_TRUE(shows(kPolicyServiceMissing));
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
    // systemctl knows the policy unit (the fake answers "enabled" to every question).
    EXPECT_TRUE(offered("updates.schedule"));
    EXPECT_TRUE(offered("updates.metered"));
    EXPECT_EQ(page.find(kPolicyServiceMissing), std::string::npos);
}

TEST_F(UpdatesOnTheSystem, WithoutSystemctlNoChangeIsOfferedAndARequestSaysWhatFails) {
    app().answer_fake("bootc", R"({"status":{"staged":{"version":"43"},
        "rollback":{"image":{"image":{"image":"quay.io/mirn/os:41"}}}}})",
                      0);
    app().remove_fake("systemctl");
    launch(/*alone=*/true);
    ASSERT_TRUE(shows("Update ready: 43")) << testing::accessibility(app()).dump();
    EXPECT_TRUE(shows("Changes cannot be made here: systemctl is not installed."));
    for (const char* id : {"settings.updates.restart", "settings.updates.check"}) {
        EXPECT_FALSE(offered(id)) << id;
    }
    // Without the timer's state there is no switch for it at all, nor without the policy
    // service's controls for the schedule and the metered policy.
    for (const char* id : {"updates.auto", "updates.schedule", "updates.metered"}) {
        EXPECT_TRUE(node(id).is_null()) << id;
    }
    EXPECT_TRUE(shows(kPolicyServiceMissing));
    // The review only opens a page; its confirmation would start a unit.
    EXPECT_TRUE(offered("settings.updates.rollback"));
    EXPECT_TRUE(testing::save_frame(app(), "settings-window-updates-no-systemctl"));

    const json daily = testing::finished(
        app(), testing::invoke(app(), kUpdatesOnTheMachine, "schedule", R"({"choice":"Daily"})"));
    EXPECT_EQ(daily["state"], "failed") << daily;
    EXPECT_EQ(daily["message"], "update schedule is unavailable on this machine");
}

}  // namespace
}  // namespace settings
