// The Devices & Sync section of the real program on a private bus, with a fake privilege
// prompt first on PATH: its resource and workspace items, refusals, continuity choices saved
// without the helper, role changes handed to the helper, and the trusted-devices card.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using testing::read_text;
using testing::write_text;

using nlohmann::json;

// Resource id of the Devices & Sync section.
constexpr const char* kDevicesSyncSection = "settings.section:devices_sync";

class DevicesSyncEndToEnd : public ::testing::Test {
  protected:
    // The fake pkexec writes its arguments to args and its stdin to stdin. It exits with the
    // number in status, or 0 when that file is absent, and appends one "run" line per call to
    // runs.
    void SetUp() override {
        const auto fakes = app_.home() / "mesh-fakes";
        write_text(fakes / "pkexec",
                   "#!/bin/sh\n"
                   "printf '%s\\n' \"$@\" > '" + (fakes / "args").string() + "'\n"
                   "cat > '" + (fakes / "stdin").string() + "'\n"
                   "status=$(cat '" + (fakes / "status").string() + "' 2>/dev/null || echo 0)\n"
                   "echo run >> '" + (fakes / "runs").string() + "'\n"
                   "exit \"$status\"\n");
        ::chmod((fakes / "pkexec").c_str(), 0755);
        // Workspace ids are written as 9, 4, 2, and two share the name "Atlas". The listing test
        // expects items and policies ordered by id (2, 4, 9), so the names alone do not decide the
        // order.
        write_text(app_.home() / "config/mirn/state.json",
                   R"({"workspaces":[{"id":9,"name":"Studio"},{"id":4,"name":"Atlas"},)"
                   R"({"id":2,"name":"Atlas"}]})");
        // The identity root must exist before launch, because it is passed in through
        // MIRN_IDENTITY_ROOT.
        std::filesystem::create_directories(root());
        // On the machine: a simulated device runs no privileged helper.
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20),
                                {"PATH=" + fakes.string() + ":/usr/bin:/bin",
                                 "MIRN_IDENTITY_ROOT=" + root().string(), "MIRN_DEVICE_STATE="}))
            << app_.error();
    }

    std::filesystem::path root() const { return app_.home() / "identity-root"; }
    std::filesystem::path fakes() const { return app_.home() / "mesh-fakes"; }
    // Each fake pkexec run appends exactly one line, so the number of newlines is the number of
    // helper runs.
    int helper_runs() const {
        const std::string runs = read_text(fakes() / "runs");
        return static_cast<int>(std::count(runs.begin(), runs.end(), '\n'));
    }
    // Whether the helper has run `count` times within a few seconds: it runs after the change
    // that started it has ended.
    bool helper_ran(int count) const {
        // Waits up to five seconds, then requires an exact count, so an extra unexpected run also
        // fails.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (helper_runs() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return helper_runs() == count;
    }

    json run(const std::string& resource, const std::string& action,
             const std::string& args = "{}") {
        std::string text;
        app_.proxy()
            .callMethod("Invoke")
            .onInterface(testing::RunningApp::kInterface)
            .withArguments(resource, action, args)
            .storeResultsTo(text);
        // Waits for the outcome to leave the pending state, as in the other sections' tests.
        return finished(json::parse(text));
    }

    json finished(json outcome) { return testing::finished(app_, std::move(outcome)); }

    json accessibility() { return testing::accessibility(app_); }

    // Whether the window shows a node with that label within a few seconds.
    bool shows(const std::string& label) {
        // Matches substrings in label, description or value. This differs from an exact label
        // match, so long descriptions can be checked by their text.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            if (contains(accessibility(), label)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // The frame goes under the build directory's test-artifacts folder. The folder is created
    // first because SaveFrame writes only into an existing path.
    bool save_frame(const std::string& name) {
        const std::filesystem::path frame =
            std::filesystem::path(MIRN_BINARY_DIR) / "test-artifacts" / name;
        std::filesystem::create_directories(frame.parent_path());
        // An old frame with the same name is removed first, because SaveFrame creates only new
        // files.
        std::filesystem::remove(frame);  // frames are saved only as new files
        bool saved = false;
        app_.proxy()
            .callMethod("SaveFrame")
            .onInterface(testing::RunningApp::kInterface)
            .withArguments(frame.string())
            .storeResultsTo(saved);
        return saved;
    }

    testing::RunningApp app_;

  private:
    static bool contains(const json& tree, const std::string& label) {
        if (tree.is_array()) {
            for (const json& child : tree) {
                if (contains(child, label)) return true;
            }
            return false;
        }
        // Each key is checked only when it holds a string, so numeric or boolean values are
        // skipped.
        for (const char* key : {"label", "description", "value"}) {
            if (tree.contains(key) && tree[key].is_string() &&
                tree[key].get<std::string>().find(label) != std::string::npos) {
                return true;
            }
        }
        return tree.contains("children") && contains(tree["children"], label);
    }
};

TEST_F(DevicesSyncEndToEnd, TheSectionListsItsActionsAndOneItemPerWorkspace) {
    // Reads the resource once, without waiting; the workspace items come from the state.json
    // written in SetUp.
    const json section = json::parse(app_.call("Resource", kDevicesSyncSection));
    ASSERT_TRUE(section.is_object()) << section;
    std::vector<std::string> ids;
    for (const json& action : section["actions"]) ids.push_back(action["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{
                       "open", "role", "replication", "inbound-relay", "remote-control",
                       "app-serving", "compute", "continuity-enabled", "continuity-clipboard",
                       "continuity-notifications", "continuity-wifi-settings", "continuity-media",
                       "continuity-display-input", "continuity-file-transfer",
                       "continuity-realtime-sessions", "continuity-typed-gamepad",
                       "continuity-app-continuations"}));
    std::vector<std::string> items;
    for (const json& child : section["children"]) items.push_back(child["id"]);
    EXPECT_EQ(items, (std::vector<std::string>{"settings.device-mesh-workspace:2",
                                               "settings.device-mesh-workspace:4",
                                               "settings.device-mesh-workspace:9"}));
}

// Every payload below names a text outside the section's accepted tables. Each must fail with its
// own message and never reach the helper.
TEST_F(DevicesSyncEndToEnd, TextsOutsideTheTablesAreRefused) {
    ASSERT_EQ(run(kDevicesSyncSection, "open")["state"], "completed");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"SetRole":{"role":"always-on"}})", "unsupported device role"},
        {R"({"SetReplication":{"replication":"full"}})", "unsupported replication policy"},
        {R"({"SetService":{"service":"continuity.wifi-settings","enabled":true}})",
         "unsupported Continuity capability"},
        {R"({"SetService":{"service":"continuity","enabled":true}})",
         "unsupported device service"},
        {R"({"SetWorkspace":{"id":77,"enabled":true}})",
         "workspace is no longer available on this device"},
    };
    // Each operation is started directly on the mesh-operation resource and awaited until it
    // settles.
    for (const auto& [payload, message] : cases) {
        const json done = finished(testing::start_operation(
            app_, "settings.device-mesh-operation", testing::kEffect, payload));
        EXPECT_EQ(done["state"], "failed") << done;
        EXPECT_EQ(done["message"], message) << payload;
    }
    // Zero runs shows that the refusals happened before any policy was handed to pkexec.
    EXPECT_EQ(helper_runs(), 0);
}

// The choice is stored in settings.json with one audit entry, and only after that is the helper
// run.
TEST_F(DevicesSyncEndToEnd, AContinuitySwitchIsSavedThenHandedToTheHelper) {
    ASSERT_EQ(run(kDevicesSyncSection, "open")["state"], "completed");
    const json done = run(kDevicesSyncSection, "continuity-clipboard", R"({"value":true})");
    EXPECT_EQ(done["state"], "completed") << done;
    const std::string saved = read_text(app_.home() / "config/mirn/settings.json");
    const json document = json::parse(saved, nullptr, false);
    ASSERT_TRUE(document.is_object()) << saved;
    EXPECT_EQ(document["continuity"]["clipboard"], true);
    ASSERT_EQ(document["continuity"]["audit"].size(), 1U);
    EXPECT_EQ(document["continuity"]["audit"][0]["capability"], "clipboard");
    EXPECT_TRUE(helper_ran(1));
    EXPECT_TRUE(shows("Share copied text and images with the current certified device. Prepared, "
                      "but stopped by the master switch."));
}

// The always-on role change completes at once, and the policy then reaches the helper through
// pkexec.
TEST_F(DevicesSyncEndToEnd, ARoleChangeEndsAtOnceAndHandsThePolicyToTheHelper) {
    ASSERT_EQ(run(kDevicesSyncSection, "open")["state"], "completed");
    EXPECT_TRUE(shows("This device appears here after identity setup completes."));
    EXPECT_TRUE(save_frame("settings-window-devices-sync-personal.png"));

    const json done = run(kDevicesSyncSection, "role", R"({"choice":"Always-on server"})");
    EXPECT_EQ(done["state"], "completed") << done;
    ASSERT_TRUE(helper_ran(1));
    // pkexec receives the helper's path and "apply" as its two arguments, one per line in args.
    EXPECT_EQ(read_text(fakes() / "args"), "/usr/libexec/mirn-home-peer-control\napply\n");
    // The policy arrives on stdin. With the always-on role it carries workspace ids 2, 4, 9 in
    // ascending order, "full" replication and the inbound relay turned on.
    EXPECT_EQ(read_text(fakes() / "stdin"),
              R"({"identity_root":")" + root().string() +
                  R"(","role":"always-on","workspace_ids":[2,4,9],"replication":"full",)"
                  R"("inbound_relay":true,"remote_control_relay":false,"app_serving":false,)"
                  R"("compute":false})");
    EXPECT_TRUE(shows("Accept distributed jobs")) << "the services card of a non-interactive device";
    EXPECT_TRUE(save_frame("settings-window-devices-sync-always-on.png"));

    // Taking a workspace off this device removes it from the next policy.
    const json off = run("settings.device-mesh-workspace:4", "set-available", R"({"value":false})");
    EXPECT_EQ(off["state"], "completed") << off;
    ASSERT_TRUE(helper_ran(2));
    EXPECT_NE(read_text(fakes() / "stdin").find(R"("workspace_ids":[2,9])"), std::string::npos);

    // From here on the fake pkexec exits with 1, standing for a denied approval.
    write_text(fakes() / "status", "1");
    // A refusal behind the privilege prompt shows in the message line; the change had ended.
    const json declined = run(kDevicesSyncSection, "compute", R"({"value":true})");
    // The operation itself still completes; the refusal is shown only as text in the window.
    EXPECT_EQ(declined["state"], "completed") << declined;
    EXPECT_TRUE(shows("Not saved: administrator approval was not granted"));
}

// Both switches here are pressed in the window rather than invoked on the resource.
TEST_F(DevicesSyncEndToEnd, APersonsSwitchesAreSavedOrHandedToTheHelper) {
    ASSERT_EQ(run(kDevicesSyncSection, "open")["state"], "completed");
    ASSERT_TRUE(shows("Allow Continuity from this device"));
    const json master = finished(
        testing::activate(app_, "device_mesh.continuity.enabled", "click", ""));
    EXPECT_EQ(master["state"], "completed") << master;
    // Polls settings.json every 5 ms for up to five seconds, because the write can land after the
    // click's outcome. It returns the last parsed document even when enabled never becomes true.
    const auto settled = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        json document;
        do {
            document = json::parse(read_text(app_.home() / "config/mirn/settings.json"), nullptr,
                                   false);
            if (document.is_object() && document["continuity"]["enabled"] == true) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < deadline);
        return document;
    }();
    EXPECT_EQ(settled["continuity"]["enabled"], true);
    // Expects no capability in the first audit entry after the master switch.
    EXPECT_EQ(settled["continuity"]["audit"][0]["capability"], nullptr);
    // Once stored, the choice goes on to the helper as every change does.
    EXPECT_TRUE(helper_ran(1));

    // After workspace 9's switch is pressed, the policy handed to the helper lists only workspace
    // 9.
    const json workspace = finished(
        testing::activate(app_, "device_mesh.workspace.9", "click", ""));
    EXPECT_EQ(workspace["state"], "completed") << workspace;
    EXPECT_TRUE(helper_ran(2));
    EXPECT_NE(read_text(fakes() / "stdin").find(R"("workspace_ids":[9])"), std::string::npos)
        << read_text(fakes() / "stdin");
}

TEST_F(DevicesSyncEndToEnd, AFleetThatFailsIsShownWithItsReason) {
    const auto identities = app_.home() / "data/mirn/identities";
    std::string key = "[";
    // The public key is 32 numbers, 1 through 32, written as a JSON array.
    for (int i = 0; i < 32; ++i) key += (i ? "," : "") + std::to_string(i + 1);
    key += "]";
    write_text(identities / "identities.json",
               R"([{"id":"me","label":"Me","public_key":)" + key +
                   R"(,"threshold":1,"shares":1,"active":true,"protection":1}])");
    // This fleet document has schema_version 2 and no certificates. The page must show the reason
    // for the failure rather than a device list.
    write_text(identities / "fleets/me.json",
               R"({"schema_version":2,"identity_id":"me","certificates":[],"revocations":[]})");
    ASSERT_EQ(run(kDevicesSyncSection, "open")["state"], "completed");
    EXPECT_TRUE(shows("Device list unavailable: device fleet identity/schema mismatch"));
}

}  // namespace
}  // namespace settings
