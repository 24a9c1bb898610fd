// The Devices & Sync pane on a fake privilege prompt: every handed operation ends Succeeded or
// Failed when the helper run that carries it ends, continuity choices are saved without it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fake_pkexec.hpp"
#include "panes/device_mesh/device_mesh_pane.hpp"
#include "support/pane_fixture.hpp"

namespace settings::testing {
namespace {

namespace op = actions::device_mesh;
using device_mesh::DeviceMeshPane;
using device_mesh::make_device_mesh_pane;

// Returns a maker that builds the device mesh pane from the fixture's device mesh requests and
// status cells. The tests below drive that pane through a fake privilege prompt whose exit status,
// stderr, delay and PATH come from environment variables. Handed operations are turned until they
// leave Running. The tests then read the final status, the prompt's recorded arguments and input,
// the pane's state and the settings file.
PaneFixture::Maker maker() {
    return [](const PaneInputs& in) {
        return make_device_mesh_pane(in.device_mesh_requests, in.operation_status);
    };
}

std::string file_text(const std::filesystem::path& path) {
    // The whole file is read through the stream buffer. A missing file gives an empty string.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DeviceMeshPaneTest : public ::testing::Test {
  protected:
    // The fixture is declared first, so its home exists before the fake prompt and the identity
    // root are placed under it.
    PaneFixture fixture{maker(), Section::DevicesSync};
    FakePkexec pkexec{fixture.home().root() / "fake"};
    ScopedEnv root{"MIRN_IDENTITY_ROOT", (fixture.home().root() / "identity").string()};
    // Exit status 0 by default makes the fake prompt succeed unless a test overrides it.
    ScopedEnv status{"FAKE_PKEXEC_STATUS", "0"};

    // dynamic_cast to a reference throws if the fixture's pane is of another type, instead of
    // returning null.
    DeviceMeshPane& pane() { return dynamic_cast<DeviceMeshPane&>(fixture.pane()); }

    // Hands the operation and turns until it ends.
    OperationStatus run(const actions::DeviceMeshOperation& operation) {
        OperationStatus status = fixture.hand(operation);
        // At most 400 turns of 5 ms each gives an operation about two seconds. If it is still
        // running after that, the Running status is returned and reported as "still running".
        for (int i = 0; i < 400 && std::holds_alternative<operation_status::Running>(status); ++i) {
            ::usleep(5000);
            fixture.turn();
            status = fixture.cells().status.get();
        }
        return status;
    }
};

std::string message_of(const OperationStatus& status) {
    if (auto* ok = std::get_if<operation_status::Succeeded>(&status)) return "ok: " + ok->message;
    if (auto* failed = std::get_if<operation_status::Failed>(&status)) {
        return "failed: " + failed->message;
    }
    return "still running";
}

TEST_F(DeviceMeshPaneTest, RefusedTextsChangeNothingAndRunNoHelper) {
    // Every case is rejected by the pane's own checks. Workspace 77 is not among the device's
    // workspaces, and the continuity capability is spelled with a hyphen where the saved form uses
    // an underscore.
    const std::vector<std::pair<actions::DeviceMeshOperation, std::string>> cases = {
        {op::SetRole{"always-on"}, "failed: unsupported device role"},
        {op::SetReplication{"full"}, "failed: unsupported replication policy"},
        {op::SetService{"continuity.wifi-settings", true},
         "failed: unsupported Continuity capability"},
        {op::SetService{"continuity", true}, "failed: unsupported device service"},
        {op::SetWorkspace{77, true}, "failed: workspace is no longer available on this device"},
    };
    for (const auto& [operation, expected] : cases) {
        EXPECT_EQ(message_of(run(operation)), expected);
    }
    // The refusals never reached the privilege prompt.
    EXPECT_EQ(pkexec.runs(), 0);
}

TEST_F(DeviceMeshPaneTest, RoleChangeEndsWhenTheHelperEndsWithThePolicyOnItsInput) {
    EXPECT_EQ(message_of(run(op::SetRole{"Available while active"})),
              "ok: Device & Sync settings saved on this device");
    // Two lines are recorded: the helper's path and its apply command.
    EXPECT_EQ(pkexec.args(), "/usr/libexec/mirn-home-peer-control\napply\n");
    // The policy goes to the helper on standard input as one JSON line. It contains the absolute
    // identity root and the role in its stored form, not the label that was handed.
    EXPECT_EQ(pkexec.input(),
              R"({"identity_root":")" + (fixture.home().root() / "identity").string() +
                  R"(","role":"hybrid","workspace_ids":[],"replication":"on-demand",)"
                  R"("inbound_relay":true,"remote_control_relay":false,"app_serving":false,)"
                  R"("compute":false})");
    EXPECT_EQ(pane().state().status_message, "Saved");
    // The same role again runs the helper again.
    EXPECT_EQ(message_of(run(op::SetRole{"Available while active"})),
              "ok: Device & Sync settings saved on this device");
    EXPECT_EQ(pkexec.runs(), 2);
}

TEST_F(DeviceMeshPaneTest, OnlyADeviceThatServesOthersWakesForItsRefresh) {
    fixture.settle();
    EXPECT_FALSE(pane().next_wake_deadline().has_value()) << "a personal device sleeps";
    EXPECT_EQ(message_of(run(op::SetRole{"Always-on server"})),
              "ok: Device & Sync settings saved on this device");
    fixture.turn();
    const auto deadline = pane().next_wake_deadline();
    ASSERT_TRUE(deadline.has_value());
    // After the server role is saved, the next refresh is due within two seconds of now.
    EXPECT_LE(deadline->time_point(), std::chrono::steady_clock::now() + std::chrono::seconds(2));
    // With no relay metrics available, the refresh reports the relay as offline.
    EXPECT_EQ(pane().state().relay_health, device_mesh::RelayHealth::Offline)
        << "no relay metrics on this machine";
}

TEST_F(DeviceMeshPaneTest, ARunningHelperWakesThePane100MsAhead) {
    // A five-second delay keeps the helper running while the wake deadline is read.
    ScopedEnv slow("FAKE_PKEXEC_SLEEP", "5");
    fixture.settle();
    const OperationStatus started =
        fixture.hand(actions::DeviceMeshOperation{op::SetService{"compute", true}});
    ASSERT_TRUE(std::holds_alternative<operation_status::Running>(started));
    fixture.turn();
    const auto before = std::chrono::steady_clock::now();
    const auto deadline = pane().next_wake_deadline();
    const auto after = std::chrono::steady_clock::now();
    // The deadline is checked against a window of 100 ms after the clocks taken before and after
    // the call, which shows it is computed at the call.
    ASSERT_TRUE(deadline.has_value()) << "a personal device wakes while its helper runs";
    EXPECT_GE(deadline->time_point(), before + std::chrono::milliseconds(100));
    EXPECT_LE(deadline->time_point(), after + std::chrono::milliseconds(100));
    // The pane is dropped so the slow helper does not outlive the test.
    fixture.drop_pane();
}

TEST_F(DeviceMeshPaneTest, HelperRefusalsFailTheOperationWithTheirMessage) {
    struct Case {
        const char* status;
        const char* error;
        std::string expected;
    };
    // Exit status 1 or 126 with blank stderr gives the approval message. Exit status 2 passes its
    // stderr through with surrounding whitespace trimmed.
    const std::vector<Case> cases = {
        {"1", "", "failed: Not saved: administrator approval was not granted"},
        {"126", "  \n", "failed: Not saved: administrator approval was not granted"},
        {"2", "  relay refused the policy\n", "failed: Not saved: relay refused the policy"},
    };
    for (const Case& c : cases) {
        ScopedEnv exit_status("FAKE_PKEXEC_STATUS", c.status);
        ScopedEnv error("FAKE_PKEXEC_STDERR", c.error);
        EXPECT_EQ(message_of(run(op::SetService{"compute", true})), c.expected);
        // The pane's status line carries the same message as the failed operation.
        EXPECT_EQ("failed: " + pane().state().status_message, c.expected);
    }
    // The working copy keeps the change the helper did not save.
    EXPECT_TRUE(pane().state().relay_config.compute);
}

TEST_F(DeviceMeshPaneTest, ContinuityChoiceIsSavedWithItsAuditEntryWithoutTheHelper) {
    EXPECT_EQ(message_of(run(op::SetService{"continuity.wifi_settings", true})),
              "ok: Device & Sync settings saved on this device");
    // Continuity choices are written to the settings file directly, so the helper is never run.
    EXPECT_EQ(pkexec.runs(), 0);
    const std::string saved = file_text(fixture.home().settings_file());
    EXPECT_NE(saved.find(R"("wifi_settings": true)"), std::string::npos) << saved;
    // The audit entry is saved in the same file, naming the capability that changed.
    EXPECT_NE(saved.find(R"("capability": "wifi_settings")"), std::string::npos) << saved;
    ASSERT_EQ(pane().state().continuity.audit.size(), 1U);
}

TEST_F(DeviceMeshPaneTest, AFailedContinuitySaveFailsTheOperation) {
    // A directory at the settings file path makes the continuity write fail.
    std::filesystem::create_directories(fixture.home().settings_file());  // a folder: no write
    const std::string ended = message_of(run(op::SetService{"continuity.enabled", true}));
    EXPECT_TRUE(ended.starts_with("failed: Continuity choices were not saved: ")) << ended;
    EXPECT_TRUE(pane().state().continuity_error.has_value());
}

TEST_F(DeviceMeshPaneTest, AHelperThatCannotStartFailsTheOperation) {
    // With PATH pointing at a missing directory, the prompt cannot be launched. This fails the
    // operation instead of leaving it running.
    ScopedEnv path("PATH", "/nonexistent");
    const std::string ended = message_of(run(op::SetService{"app_serving", true}));
    EXPECT_TRUE(ended.starts_with("failed: Not saved: could not start system setup: ")) << ended;
}

TEST_F(DeviceMeshPaneTest, ARelativeIdentityRootIsNotHandedToTheHelper) {
    ScopedEnv relative("MIRN_IDENTITY_ROOT", "relative/root");
    // The save still succeeds, but the relative path is left out of the helper's input.
    EXPECT_EQ(message_of(run(op::SetService{"compute", true})),
              "ok: Device & Sync settings saved on this device");
    EXPECT_EQ(pkexec.input().find("relative/root"), std::string::npos) << pkexec.input();
}

TEST_F(DeviceMeshPaneTest, DroppingThePaneWhileTheHelperRunsFailsTheOperation) {
    ScopedEnv slow("FAKE_PKEXEC_SLEEP", "5");
    const OperationStatus started = fixture.hand(actions::DeviceMeshOperation{op::SetService{"compute", true}});
    ASSERT_TRUE(std::holds_alternative<operation_status::Running>(started));
    // The helper is still in its delay, so dropping the pane ends the operation with the
    // closed-section message.
    fixture.drop_pane();
    EXPECT_EQ(message_of(fixture.cells().status.get()),
              "failed: Not saved: the section was closed before system setup finished");
}

}  // namespace
}  // namespace settings::testing

namespace settings::testing {
namespace {

// The whole page of an always-on device with a home server, saved for a look.
TEST(DeviceMeshPage, TheWholePageIsSavedForALook) {
    // A tall 1280 by 2600 window lets the whole page fit in one saved frame.
    PaneFixture fixture{maker(), Section::DevicesSync, {1280, 2600}};
    // The identity root is the home root itself, so the peers file written next sits in that
    // directory.
    ScopedEnv root("MIRN_IDENTITY_ROOT", fixture.home().root().string());
    std::ofstream(fixture.home().root() / "home-peers.json")
        << R"([{"device_node_id":"node-a","relay_service_node_id":"relay-a","label":"Attic NAS",)"
           R"("user_public_key":"k","relay_workspace_ids":[]}])";
    FakePkexec pkexec{fixture.home().root() / "fake"};
    // The pane is rebuilt after the peers file exists, so the new pane starts with that file
    // already in place.
    fixture.rebuild_pane();
    OperationStatus status = fixture.hand(
        actions::DeviceMeshOperation{actions::device_mesh::SetRole{"Always-on server"}});
    // This is the same wait as run() in the fixture class above: at most 400 turns of 5 ms until
    // the role change leaves Running.
    for (int i = 0; i < 400 && std::holds_alternative<operation_status::Running>(status); ++i) {
        ::usleep(5000);
        fixture.turn();
        status = fixture.cells().status.get();
    }
    fixture.settle();
    // An empty path from save_frame would mean no frame was written.
    EXPECT_FALSE(fixture.save_frame("device-mesh-page-always-on").empty());
}

}  // namespace
}  // namespace settings::testing
