// The Updates section of the real program on a private bus, with logging fakes of the programs
// that would change or restart the machine: the system's commands on the machine itself, the
// simulated services on a simulated device, even with a bootc that answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;
using testing::RunningApp;

constexpr const char* kUpdatesSection = "settings.section:updates";

// bootc's status with a staged and a rollback image.
constexpr const char* kBootcStatus = R"({
  "apiVersion": "org.containers.bootc/v1",
  "status": {
    "staged": {"image": {"image": {"image": "quay.io/mirn/os:42.20261212"}}},
    "booted": {"image": {"image": {"image": "quay.io/mirn/os:42.20261201"},
               "labels": {"org.opencontainers.image.documentation": "https://mirn.example/notes"}}},
    "rollback": {"image": {"image": {"image": "quay.io/mirn/os:42.20261115"}}}
  }
})";

json run_updates(RunningApp& app, const std::string& action, const std::string& args = "{}") {
    json outcome = testing::invoke(app, kUpdatesSection, action, args);
    if (outcome["state"] == "pending") {
        outcome = testing::settled(app, outcome["invocation"].get<std::string>());
    }
    return outcome;
}

std::size_t count_of(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<std::size_t>(std::ranges::count(calls, call));
}

bool none_starts(const std::vector<std::string>& calls, const std::string& prefix) {
    return std::ranges::none_of(calls, [&](const std::string& c) { return c.starts_with(prefix); });
}

TEST(UpdatesEndToEnd, OnTheMachineThePageShowsTheSystemAndRestartsOnce) {
    RunningApp app;
    app.answer_fake("bootc", kBootcStatus, 0);
    app.answer_fake("systemctl", "enabled\n", 0);
    app.answer_fake("journalctl", "2026-12-12T04:00:00+0000 mirn bootc[9]: Queued for next boot\n",
                    0);
    ASSERT_TRUE(app.launch(std::chrono::seconds(20), {"MIRN_DEVICE_STATE="})) << app.error();
    // Start-up asks nothing of the update machinery.
    EXPECT_TRUE(app.fake_calls().empty());

    ASSERT_EQ(run_updates(app, "open")["state"], "completed");
    ASSERT_TRUE(testing::shows_soon(app, "Update ready: quay.io/mirn/os:42.20261212"));
    EXPECT_TRUE(testing::shows_soon(app, "Previous image: quay.io/mirn/os:42.20261115"));
    EXPECT_TRUE(testing::shows_soon(app, "https://mirn.example/notes"));
    EXPECT_TRUE(testing::shows_soon(
        app, "Protected \u00b7 fallback available: quay.io/mirn/os:42.20261115"));
    EXPECT_TRUE(testing::save_frame(app, "settings-window-updates-system"));
    // Reading the system started no unit and restarted nothing.
    std::vector<std::string> calls = app.fake_calls();
    EXPECT_GE(count_of(calls, "bootc status --format json"), 1U);
    EXPECT_TRUE(none_starts(calls, "systemctl start")) << calls.size();
    EXPECT_EQ(count_of(calls, "systemctl reboot"), 0U);
    EXPECT_TRUE(none_starts(calls, "reboot"));

    // The review is a navigation: the page opens it.
    const json review = testing::invoke(app, kUpdatesSection, "review-rollback", "{}");
    EXPECT_EQ(review["state"], "completed") << review;
    EXPECT_TRUE(testing::shows_soon(app, "Roll back to quay.io/mirn/os:42.20261115?"));
    EXPECT_TRUE(testing::shows_soon(app, "Roll back and restart later"));

    const json first = run_updates(app, "restart");
    EXPECT_EQ(first["state"], "completed") << first;
    EXPECT_EQ(first["output"], "restart command accepted by the system");
    const json second = run_updates(app, "restart");
    EXPECT_EQ(second["state"], "completed") << second;
    EXPECT_EQ(second["output"], "restart command accepted by the system");
    calls = app.fake_calls();
    EXPECT_EQ(count_of(calls, "systemctl reboot"), 1U);
    EXPECT_TRUE(none_starts(calls, "reboot"));
    EXPECT_TRUE(none_starts(calls, "shutdown"));
    EXPECT_TRUE(none_starts(calls, "poweroff"));
}

// A bootc that answers on PATH changes nothing: the simulated device's restart is recorded in
// its document, and no program of the machine is run.
TEST(UpdatesEndToEnd, OnASimulatedDeviceTheDeviceStagesAndRecordsARestartWhateverBootcSays) {
    RunningApp app;
    app.answer_fake("bootc", kBootcStatus, 0);
    ASSERT_TRUE(app.launch()) << app.error();

    const json checked = run_updates(app, "check");
    EXPECT_EQ(checked["state"], "completed") << checked;
    EXPECT_EQ(checked["output"], "update check finished");
    EXPECT_NE(testing::settings_document(app)["updates"]["last_checked"], "Never");
    const json updates = testing::device_document(app)["updates"];
    EXPECT_EQ(updates["staged"], "Mirn 42.20261212.0") << updates;
    EXPECT_TRUE(testing::shows_soon(app, "Update ready: Mirn 42.20261212.0"));
    EXPECT_TRUE(testing::shows_soon(app, "Restart & update"));

    const json restarted = run_updates(app, "restart");
    EXPECT_EQ(restarted["state"], "completed") << restarted;
    EXPECT_EQ(restarted["output"], "restart command accepted by the system");
    EXPECT_EQ(testing::device_document(app)["updates"]["restart_requests"], 1);

    // The schedule goes to the device's policy; a label outside the three is refused.
    const json daily = run_updates(app, "schedule", R"({"choice":"Daily"})");
    EXPECT_EQ(daily["output"], "update schedule changed") << daily;
    EXPECT_EQ(testing::device_document(app)["updates"]["policy"]["schedule"], "daily");
    const json odd = testing::start_operation(app, "settings.update-operation", testing::kEffect,
                                              R"({"SetSchedule":{"schedule":"daily"}})");
    EXPECT_EQ(odd["state"], "failed") << odd;
    EXPECT_EQ(odd["message"], "unsupported update schedule");

    // A person presses the rollback review and confirms it.
    const json pressed = testing::activate(app, "settings.updates.rollback", "click", "");
    EXPECT_NE(pressed["state"], "failed") << pressed;
    ASSERT_TRUE(testing::shows_soon(app, "Roll back and restart later"));
    EXPECT_TRUE(testing::save_frame(app, "settings-window-updates"));
    json confirmed = testing::activate(app, "settings.updates.rollback.confirm", "click", "");
    if (confirmed["state"] == "pending") {
        confirmed = testing::settled(app, confirmed["invocation"].get<std::string>());
    }
    EXPECT_EQ(confirmed["output"], "previous system image selected for next boot") << confirmed;
    EXPECT_EQ(testing::device_document(app)["updates"]["booted"], "Mirn 42.20261115.0");

    // No program of the machine was run, not even to ask.
    EXPECT_EQ(app.fake_calls(), std::vector<std::string>{});
}

}  // namespace
}  // namespace settings
