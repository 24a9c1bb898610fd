// The Devices & Sync pane on a fake privilege prompt: a handed operation ends Succeeded as soon
// as the pane accepts it, the helper's outcome shows in the message line, and changes made
// while it runs are saved by one more run; continuity choices are stored first, then handed on.

#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fake_pkexec.hpp"
#include "panes/devices_sync/device_mesh_pane.hpp"
#include "device_fleet/identity_root.hpp"
#include "preferences/continuity_privacy.hpp"
#include "preferences/control_doc.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"

namespace settings::testing {
namespace {

namespace op = actions::device_mesh;
using panes::devices_sync::DevicesSyncPane;
using mirn::device_fleet::identity_root;

// The shipped programs, on the machine: the fake privilege prompt is first on PATH.
PaneFixture::Maker maker() {
    return [](const PaneInputs& in) -> mirn::toolkit::WidgetBox {
        auto pane = std::make_unique<DevicesSyncPane>(panes::devices_sync::MeshPrograms{});
        pane->with_operation_cells(in);
        return pane;
    };
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DeviceMeshPaneTest : public ::testing::Test {
  protected:
    PaneFixture fixture{maker(), Section::DevicesSync};
    FakePkexec pkexec{fixture.home().root() / "fake"};
    ScopedEnv root{"MIRN_IDENTITY_ROOT", (fixture.home().root() / "identity").string()};
    ScopedEnv status{"FAKE_PKEXEC_STATUS", "0"};

    DevicesSyncPane& pane() { return dynamic_cast<DevicesSyncPane&>(fixture.pane()); }

    // Turns until no helper program runs; answers the message line after each turn.
    std::vector<std::string> settle_helper() {
        std::vector<std::string> messages;
        for (int i = 0; i < 1000 && pane().helper_running(); ++i) {
            ::usleep(5000);
            fixture.turn();
            messages.push_back(pane().state().status_message);
        }
        EXPECT_FALSE(pane().helper_running());
        return messages;
    }

    // Presses a control and answers how its operation ended.
    mirn::ui::host::Outcome press(std::string_view id) {
        mirn::ui::host::Outcome outcome = fixture.activate(id, "click");
        const mirn::ui::host::Outcome started = outcome;
        for (int i = 0; i < 10 && !outcome.is_final(); ++i) {
            fixture.turn();
            outcome = fixture.poll(started);
        }
        return outcome;
    }

    // Hands the operation and turns until it ends.
    OperationStatus run(const actions::DeviceMeshOperation& operation) {
        OperationStatus status = fixture.hand(operation);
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
    EXPECT_EQ(pkexec.runs(), 0);
}

TEST_F(DeviceMeshPaneTest, RoleChangeHandsThePolicyToTheHelperOnItsInput) {
    EXPECT_EQ(message_of(run(op::SetRole{"Available while active"})),
              "ok: Device & Sync settings saved on this device");
    settle_helper();
    EXPECT_EQ(pkexec.args(), "/usr/libexec/mirn-home-peer-control\napply\n");
    EXPECT_EQ(pkexec.input(),
              R"({"identity_root":")" + (fixture.home().root() / "identity").string() +
                  R"(","role":"hybrid","workspace_ids":[],"replication":"on-demand",)"
                  R"("inbound_relay":true,"remote_control_relay":false,"app_serving":false,)"
                  R"("compute":false})");
    EXPECT_EQ(pane().state().status_message, "Saved");
    // The same role again runs the helper again.
    EXPECT_EQ(message_of(run(op::SetRole{"Available while active"})),
              "ok: Device & Sync settings saved on this device");
    settle_helper();
    EXPECT_EQ(pkexec.runs(), 2);
}

// How the helper is doing with a list's change is said by the list as every answer is, also
// where the list stands at the window's foot: there over its row, which the window keeps where
// it was pressed. Under it, it was out of sight, and bringing it into view moved the list from
// under the pointer.
TEST(DeviceMeshFoot, AListsAnswerAtTheWindowsFootStandsOverIt) {
    double foot = 0.0;
    {
        PaneFixture tall{maker(), Section::DevicesSync, {1280, 2600}};
        tall.settle();
        const auto role = node_with_id(tall.pane(), "device_mesh.role");
        ASSERT_TRUE(role);
        foot = role->bounds.y1 + 12.0;
    }
    PaneFixture fixture{maker(), Section::DevicesSync, {1280, foot}};
    FakePkexec pkexec{fixture.home().root() / "fake"};
    ScopedEnv root{"MIRN_IDENTITY_ROOT", (fixture.home().root() / "identity").string()};
    // The helper waits while the answer is looked at.
    const std::filesystem::path hold = fixture.home().root() / "hold";
    std::ofstream(hold) << "";
    ScopedEnv held("FAKE_PKEXEC_HOLD", hold.string());
    fixture.rebuild_pane();
    fixture.settle();
    // Where every control of the page above the list stood before the press.
    std::map<std::string, double> tops;
    const auto list = node_with_id(fixture.pane(), "device_mesh.role");
    ASSERT_TRUE(list);
    for (const auto& node : page_nodes(fixture.pane())) {
        if (node.id && node.bounds.y1 <= list->bounds.y1) tops[*node.id] = node.bounds.y0;
    }
    const auto chosen = fixture.activate("device_mesh.role", "set-value", "Available while active");
    ASSERT_NE(chosen.state, mirn::ui::host::OutcomeState::Failed)
        << chosen.message.value_or("");
    auto& pane = dynamic_cast<DevicesSyncPane&>(fixture.pane());
    for (int i = 0; i < 400 && pane.state().status_message.empty(); ++i) {
        ::usleep(5000);
        fixture.turn();
    }
    for (int i = 0; i < 5; ++i) fixture.turn();
    const std::string saving = "Saving changes…";
    ASSERT_EQ(pane.state().status_message, saving);
    std::optional<mirn::toolkit::AccessibilityNode> said;
    for (const auto& node : page_nodes(fixture.pane())) {
        if (node.role == mirn::toolkit::Role::Text && node.label == saving) said = node;
    }
    ASSERT_TRUE(said);
    const auto role = node_with_id(fixture.pane(), "device_mesh.role");
    ASSERT_TRUE(role);
    EXPECT_LE(said->bounds.y1, role->bounds.y0);
    EXPECT_EQ(std::ranges::count(page_texts(fixture.pane()), saving), 1);
    // The answer takes no room: nothing above it was pushed up to make some.
    for (const auto& node : page_nodes(fixture.pane())) {
        if (!node.id || !tops.contains(*node.id)) continue;
        EXPECT_EQ(node.bounds.y0, tops[*node.id]) << *node.id << " moved";
    }
    std::filesystem::remove(hold);
    for (int i = 0; i < 1000 && pane.helper_running(); ++i) {
        ::usleep(5000);
        fixture.turn();
    }
}

TEST_F(DeviceMeshPaneTest, OnlyADeviceThatServesOthersWakesForItsRefresh) {
    fixture.settle();
    EXPECT_FALSE(pane().next_wake_deadline().has_value()) << "a personal device sleeps";
    EXPECT_EQ(message_of(run(op::SetRole{"Always-on server"})),
              "ok: Device & Sync settings saved on this device");
    settle_helper();
    fixture.turn();
    const auto deadline = pane().next_wake_deadline();
    ASSERT_TRUE(deadline.has_value());
    EXPECT_LE(deadline->time_point(), std::chrono::steady_clock::now() + std::chrono::seconds(2));
    EXPECT_EQ(pane().state().relay_health, panes::devices_sync::RelayHealth::Offline)
        << "no relay metrics on this machine";
}

TEST_F(DeviceMeshPaneTest, ARunningHelperWakesThePane100MsAhead) {
    ScopedEnv slow("FAKE_PKEXEC_SLEEP", "5");
    fixture.settle();
    fixture.hand(actions::DeviceMeshOperation{op::SetService{"compute", true}});
    ASSERT_TRUE(pane().helper_running());
    fixture.turn();
    const auto before = std::chrono::steady_clock::now();
    const auto deadline = pane().next_wake_deadline();
    const auto after = std::chrono::steady_clock::now();
    ASSERT_TRUE(deadline.has_value()) << "a personal device wakes while its helper runs";
    EXPECT_GE(deadline->time_point(), before + std::chrono::milliseconds(100));
    EXPECT_LE(deadline->time_point(), after + std::chrono::milliseconds(100));
    fixture.drop_pane();
}

TEST_F(DeviceMeshPaneTest, HelperRefusalsShowTheirMessageAfterTheOperationSucceeded) {
    struct Case {
        const char* status;
        const char* error;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"1", "", "Not saved: administrator approval was not granted"},
        {"126", "  \n", "Not saved: administrator approval was not granted"},
        {"2", "  relay refused the policy\n", "Not saved: relay refused the policy"},
        // pkexec's own three lines, said in words on the one line the page has.
        {"126",
         "Error executing command as another user: Not authorized\n\nThis incident has been "
         "reported.\n",
         "Not saved: administrator approval was not granted"},
    };
    for (const Case& c : cases) {
        ScopedEnv exit_status("FAKE_PKEXEC_STATUS", c.status);
        ScopedEnv error("FAKE_PKEXEC_STDERR", c.error);
        EXPECT_EQ(message_of(run(op::SetService{"compute", true})),
                  "ok: Device & Sync settings saved on this device");
        settle_helper();
        EXPECT_EQ(pane().state().status_message, c.expected);
    }
    // The page shows what the system holds, not the change the helper did not apply.
    EXPECT_FALSE(pane().state().relay_config.compute);
}

// A role the system refused is not shown as this device's role: the list shows the role in
// force, nothing of the refused role's rows shows, and the reason stands under the list at the
// page's width rather than squeezed beside it.
TEST_F(DeviceMeshPaneTest, ARefusedRoleShowsTheRoleInForceWithTheReason) {
    ScopedEnv exit_status("FAKE_PKEXEC_STATUS", "126");
    ScopedEnv error("FAKE_PKEXEC_STDERR",
                    "Error executing command as another user: Not authorized\n\nThis incident "
                    "has been reported.\n");
    EXPECT_EQ(message_of(run(op::SetRole{"Always-on server"})),
              "ok: Device & Sync settings saved on this device");
    settle_helper();
    fixture.settle();
    const std::string reason = "Not saved: administrator approval was not granted";
    EXPECT_EQ(pane().state().status_message, reason);
    const auto role = node_with_id(fixture.pane(), "device_mesh.role");
    ASSERT_TRUE(role);
    EXPECT_EQ(role->value, "Personal device");
    const std::vector<std::string> texts = page_texts(fixture.pane());
    EXPECT_EQ(std::ranges::count(texts, reason), 1);
    for (const char* refused_rows : {"Home peer", "Offline", "Device services"}) {
        EXPECT_EQ(std::ranges::count(texts, refused_rows), 0) << refused_rows;
    }
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("around the clock"), std::string::npos) << text;
        EXPECT_EQ(text.find("incident"), std::string::npos) << text;
    }
    // The reason is laid out at the page's width, on one line.
    std::optional<mirn::toolkit::AccessibilityNode> said;
    for (const auto& node : page_nodes(fixture.pane())) {
        if (node.label == reason) said = node;
    }
    ASSERT_TRUE(said);
    EXPECT_GT(said->bounds.width(), 300.0);
    EXPECT_LT(said->bounds.height(), 40.0);
}

TEST_F(DeviceMeshPaneTest, AStoredContinuityChoiceGoesOnToTheHelperLikeAnyChange) {
    EXPECT_EQ(message_of(run(op::SetService{"continuity.wifi_settings", true})),
              "ok: Device & Sync settings saved on this device");
    settle_helper();
    EXPECT_EQ(pkexec.runs(), 1);
    EXPECT_EQ(pane().state().status_message, "Saved");
    const std::string saved = file_text(fixture.home().settings_file());
    EXPECT_NE(saved.find(R"("wifi_settings": true)"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"("capability": "wifi_settings")"), std::string::npos) << saved;
    ASSERT_EQ(pane().state().continuity.audit.size(), 1U);
}

TEST_F(DeviceMeshPaneTest, AFailedContinuitySaveFailsTheOperation) {
    std::filesystem::create_directories(fixture.home().settings_file());  // a folder: no write
    const std::string ended = message_of(run(op::SetService{"continuity.enabled", true}));
    EXPECT_TRUE(ended.starts_with("failed: Continuity choices were not saved: ")) << ended;
    EXPECT_TRUE(pane().state().continuity_error.has_value());
    settle_helper();
    EXPECT_EQ(pkexec.runs(), 0) << "a change that was not stored is not handed on";
}

// Another program holds the preferences: the turn that takes the choice returns with it shown
// and its save waiting elsewhere; the operation ends once the save has run: stored when the
// lock comes free, failed with the reason and the switch back when it stays held too long.
TEST_F(DeviceMeshPaneTest, AContinuityChoiceWaitsForAnotherProgramsLockOffTheInterfaceThread) {
    using mirn::collab::ObjId;
    struct Case {
        const char* name;
        bool freed;
        std::string ended;
        bool on_after;
    };
    const Case cases[] = {
        {"freed after a moment", true, "ok: Device & Sync settings saved on this device", true},
        {"held past the wait", false,
         "failed: Continuity choices were not saved: another program is changing the settings; "
         "try again in a moment",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(fixture.home().settings_file());
        fixture.rebuild_pane();
        fixture.settle();
        HeldPreferencesLock other(fixture.home().settings_file());
        ASSERT_TRUE(other.held());
        const OperationStatus handed = fixture.hand(
            actions::DeviceMeshOperation(op::SetService{"continuity.wifi_settings", true}));
        EXPECT_TRUE(std::holds_alternative<operation_status::Running>(handed))
            << message_of(handed);
        EXPECT_FALSE(std::filesystem::exists(fixture.home().settings_file()))
            << "saved on the interface thread";
        if (c.freed) other.release_after(std::chrono::milliseconds(300));
        ASSERT_TRUE(turn_until_status_ends(fixture));
        EXPECT_EQ(message_of(fixture.cells().status.get()), c.ended);
        other.release();
        fixture.settle();
        EXPECT_EQ(pane().state().continuity.wifi_settings, c.on_after);
        EXPECT_EQ(doc_bool(fixture.document(), ObjId::root(),
                           "device_mesh.continuity.wifi_settings"),
                  c.on_after ? kDocTrue : kDocFalse);
        EXPECT_EQ(pane().state().continuity_error.has_value(), !c.on_after);
        if (!c.on_after) {
            // The reason stands right under the switch that was pressed, before the next one,
            // not at the card's foot where the person did not press.
            const auto pressed = node_with_id(fixture.pane(), "device_mesh.continuity.wifi_settings");
            const auto next = node_with_id(fixture.pane(), "device_mesh.continuity.media");
            ASSERT_TRUE(pressed && next);
            std::optional<mirn::toolkit::AccessibilityNode> reason;
            for (const auto& node : page_nodes(fixture.pane())) {
                if (node.label == *pane().state().continuity_error) reason = node;
            }
            ASSERT_TRUE(reason);
            EXPECT_GE(reason->bounds.y0, pressed->bounds.y1);
            EXPECT_LE(reason->bounds.y1, next->bounds.y0);
        }
        const std::string saved = file_text(fixture.home().settings_file());
        EXPECT_EQ(saved.find(R"("wifi_settings": true)") != std::string::npos, c.on_after)
            << saved;
    }
    fixture.save_frame("devices_sync_continuity_lock_refused");
}

TEST_F(DeviceMeshPaneTest, AHelperThatCannotStartShowsSo) {
    ScopedEnv path("PATH", "/nonexistent");
    EXPECT_EQ(message_of(run(op::SetService{"app_serving", true})),
              "ok: Device & Sync settings saved on this device");
    settle_helper();
    const std::string& shown = pane().state().status_message;
    EXPECT_TRUE(shown.starts_with("Not saved: could not start system setup: ")) << shown;
}

// The helper runs after the choice is stored: its failure says the choice was saved, beside the
// switch, and the choice stays stored.
TEST_F(DeviceMeshPaneTest, AHelperFailingAfterAStoredChoiceSaysTheChoiceWasSaved) {
    struct Case {
        const char* name;
        const char* path;
        const char* status;
        std::string shown;
    };
    const Case cases[] = {
        {"no privilege prompt", "/nonexistent", "0",
         "Saved on this device; could not start system setup: "},
        {"approval declined", nullptr, "1",
         "Saved on this device; system setup failed: administrator approval was not granted"},
    };
    bool on = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ScopedEnv> path;
        if (c.path != nullptr) path.emplace("PATH", c.path);
        ScopedEnv exit_status("FAKE_PKEXEC_STATUS", c.status);
        on = !on;
        EXPECT_EQ(message_of(run(op::SetService{"continuity.media", on})),
                  "ok: Device & Sync settings saved on this device");
        settle_helper();
        const std::string& shown = pane().state().status_message;
        EXPECT_TRUE(shown.starts_with(c.shown)) << shown;
        EXPECT_EQ(load_continuity(fixture.home().settings_file()).media, on);
        EXPECT_FALSE(pane().state().continuity_error.has_value());
    }
    fixture.settle();
    fixture.save_frame("devices_sync_continuity_helper_failed");
    // A change of the relay, which only the helper saves, is still not saved.
    ScopedEnv path("PATH", "/nonexistent");
    run(op::SetService{"compute", true});
    settle_helper();
    EXPECT_TRUE(pane().state().status_message.starts_with("Not saved: could not start"));
}

// Another program changes a different capability while the page is open: the page's next
// choice keeps it, and the page shows it.
TEST_F(DeviceMeshPaneTest, AChoiceKeepsAnotherProgramsChoiceMadeWhileThePageWasOpen) {
    fixture.settle();
    std::filesystem::create_directories(fixture.home().settings_file().parent_path());
    std::ofstream(fixture.home().settings_file())
        << R"({"continuity":{"clipboard":true,"audit":[)"
           R"({"recorded_at_secs":5,"capability":"clipboard","enabled":true}]}})";
    EXPECT_EQ(message_of(run(op::SetService{"continuity.media", true})),
              "ok: Device & Sync settings saved on this device");
    const ContinuityPrivacy stored = load_continuity(fixture.home().settings_file());
    EXPECT_TRUE(stored.clipboard);
    EXPECT_TRUE(stored.media);
    ASSERT_EQ(stored.audit.size(), 2U);
    EXPECT_EQ(stored.audit.front().capability, ContinuityCapability::clipboard);
    // The page follows the file: its reading of the other program's write may come after the
    // choice, and the reading of the save after that one.
    EXPECT_TRUE(fixture.settles_to([&] { return pane().state().continuity == stored; }));
    settle_helper();
}

// The helper starts in another folder: a relative root reaches it resolved, so both address
// the same identity files.
TEST_F(DeviceMeshPaneTest, ARelativeIdentityRootReachesTheHelperResolved) {
    ScopedEnv relative("MIRN_IDENTITY_ROOT", "relative/root");
    EXPECT_EQ(identity_root(), std::filesystem::current_path() / "relative/root");
    EXPECT_EQ(message_of(run(op::SetService{"compute", true})),
              "ok: Device & Sync settings saved on this device");
    settle_helper();
    const std::string resolved = (std::filesystem::current_path() / "relative/root").string();
    EXPECT_NE(pkexec.input().find(resolved), std::string::npos) << pkexec.input();
}

// The helper waits behind the privilege prompt: each change ends at once, the ones made while it
// waits are saved together by exactly one more run with the latest state, and the message line
// goes from "Saving latest changes…" straight to "Saving changes…", never "Saved" in between.
TEST_F(DeviceMeshPaneTest, ChangesWhileTheHelperWaitsEndAtOnceAndOneMoreRunSavesThem) {
    EXPECT_EQ(message_of(run(op::SetRole{"Always-on server"})),
              "ok: Device & Sync settings saved on this device");
    settle_helper();
    ASSERT_EQ(pkexec.runs(), 1);
    const std::filesystem::path hold = fixture.home().root() / "hold";
    std::ofstream(hold) << "";
    ScopedEnv held("FAKE_PKEXEC_HOLD", hold.string());

    for (std::string_view id : {"device_mesh.compute", "device_mesh.remote_relay",
                                "device_mesh.app_serving"}) {
        SCOPED_TRACE(id);
        const mirn::ui::host::Outcome ended = press(id);
        EXPECT_EQ(ended.state, mirn::ui::host::OutcomeState::Completed) << ended.message.value_or("");
        EXPECT_TRUE(pane().helper_running());
    }
    EXPECT_EQ(pane().state().status_message, "Saving latest changes\u2026");
    EXPECT_EQ(pkexec.runs(), 1) << "the second run still waits";

    std::filesystem::remove(hold);
    const std::vector<std::string> messages = settle_helper();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Saved");
    const auto saved = std::ranges::find(messages, "Saved");
    const auto saving = std::ranges::find(messages, "Saving changes\u2026");
    EXPECT_LT(saving, saved) << "the run with the latest state came first";
    EXPECT_EQ(pkexec.runs(), 3);
    const std::string policy = pkexec.input();
    for (const char* on : {R"("remote_control_relay":true)", R"("app_serving":true)",
                           R"("compute":true)"}) {
        EXPECT_NE(policy.find(on), std::string::npos) << policy;
    }
}

// Dropping the pane stops the helper; the change had already succeeded.
TEST_F(DeviceMeshPaneTest, DroppingThePaneWhileTheHelperRunsStopsIt) {
    ScopedEnv slow("FAKE_PKEXEC_SLEEP", "5");
    const OperationStatus started = fixture.hand(actions::DeviceMeshOperation{op::SetService{"compute", true}});
    EXPECT_EQ(message_of(started), "ok: Device & Sync settings saved on this device");
    ASSERT_TRUE(pane().helper_running());
    fixture.drop_pane();
}

// A second press before the first one's operation was polled to its end is refused by the
// executor ("still running"): its switch goes back at the next turn instead of showing a change
// nobody made.
TEST_F(DeviceMeshPaneTest, ASwitchWhoseChangeIsRefusedGoesBackAtOnce) {
    EXPECT_EQ(message_of(run(op::SetRole{"Always-on server"})),
              "ok: Device & Sync settings saved on this device");
    settle_helper();
    // The helper waits, so that nothing it ends redraws the page meanwhile.
    const std::filesystem::path hold = fixture.home().root() / "hold";
    std::ofstream(hold) << "";
    ScopedEnv held("FAKE_PKEXEC_HOLD", hold.string());
    const mirn::ui::host::Outcome first = fixture.activate("device_mesh.compute", "click");
    fixture.turn();  // the pane takes the first change; its operation is not yet polled
    const mirn::ui::host::Outcome second = fixture.activate("device_mesh.remote_relay", "click");
    EXPECT_EQ(second.state, mirn::ui::host::OutcomeState::Failed);
    EXPECT_EQ(second.message, "another device-local Settings operation is still running");
    fixture.turn();
    EXPECT_EQ(node_with_id(fixture.driver().root(), "device_mesh.compute")->checked, true);
    EXPECT_EQ(node_with_id(fixture.driver().root(), "device_mesh.remote_relay")->checked, false);
    EXPECT_FALSE(pane().state().relay_config.remote_control_relay);
    std::filesystem::remove(hold);
    settle_helper();
    fixture.settle();
    EXPECT_EQ(fixture.poll(first).state, mirn::ui::host::OutcomeState::Completed);
}

}  // namespace
}  // namespace settings::testing

namespace settings::testing {
namespace {

// The whole page of an always-on device with a home server, saved for a look.
TEST(DeviceMeshPage, TheWholePageIsSavedForALook) {
    PaneFixture fixture{maker(), Section::DevicesSync, {1280, 2600}};
    ScopedEnv root("MIRN_IDENTITY_ROOT", fixture.home().root().string());
    std::ofstream(fixture.home().root() / "home-peers.json")
        << R"([{"device_node_id":"node-a","relay_service_node_id":"relay-a","label":"Attic NAS",)"
           R"("user_public_key":"k","relay_workspace_ids":[]}])";
    FakePkexec pkexec{fixture.home().root() / "fake"};
    fixture.rebuild_pane();
    OperationStatus status = fixture.hand(
        actions::DeviceMeshOperation{actions::device_mesh::SetRole{"Always-on server"}});
    for (int i = 0; i < 400 && std::holds_alternative<operation_status::Running>(status); ++i) {
        ::usleep(5000);
        fixture.turn();
        status = fixture.cells().status.get();
    }
    fixture.settle();
    EXPECT_FALSE(fixture.save_frame("device-mesh-page-always-on").empty());
}

}  // namespace
}  // namespace settings::testing
