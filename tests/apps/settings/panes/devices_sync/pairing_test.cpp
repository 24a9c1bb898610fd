// Pairing on fake helper programs handed to the pane through its program table: discovery,
// approval with its argument vector, the texts of every outcome, and the page's pairing cards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "fake_programs.hpp"
#include "panes/devices_sync/device_mesh_pane.hpp"
#include "panes/devices_sync/device_mesh_view.hpp"
#include "panes/devices_sync/pair_candidate.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/widget/card.hpp"

namespace settings::testing {
namespace {

namespace op = actions::device_mesh;
using panes::devices_sync::DevicesSyncPane;
using panes::devices_sync::PairCandidate;
using panes::devices_sync::PairingKind;
using panes::devices_sync::testing::FakePrograms;
using Args = std::vector<std::string>;

// Discovery output used by most cases below: a single JSON object whose four text members equal
// the PairCandidate `attic` of the first test. The device id mixes dots, a hyphen and a colon, so
// such characters count as plain node-id text.
constexpr const char* kCandidate =
    R"({"device_node_id":"node-7.home:1","relay_service_node_id":"relay_7","label":"Attic NAS",)"
    R"("verification_code":"482913"})";

// read_pair_candidate must accept a lone JSON object holding all four members as strings, in any
// order and with surrounding white space or extra members. It must reject a missing or repeated
// member, a non-string code, an array, non-JSON, empty or doubled output, and device or service
// ids that are empty, start with "--" or contain a space.
TEST(PairCandidateAnswer, OnlyACompleteObjectWithPlainNodeIdsReads) {
    const PairCandidate attic{"node-7.home:1", "relay_7", "Attic NAS", "482913"};
    struct Case {
        const char* name;
        std::string output;
        bool reads;
    };
    const Case cases[] = {
        {"the four members", kCandidate, true},
        {"an extra member of any name",
         R"({"verification_code":"482913","label":"Attic NAS","relay_service_node_id":"relay_7",)"
         R"("device_node_id":"node-7.home:1","x-debug":{"deep":[1,2]}})",
         true},
        {"white space around the object", std::string("\n ") + kCandidate + "\n", true},
        {"no verification code",
         R"({"device_node_id":"node-7.home:1","relay_service_node_id":"relay_7","label":"Attic NAS"})",
         false},
        {"a member given twice",
         R"({"device_node_id":"node-7.home:1","device_node_id":"node-8","relay_service_node_id":)"
         R"("relay_7","label":"Attic NAS","verification_code":"482913"})",
         false},
        {"a code that is not text",
         R"({"device_node_id":"node-7.home:1","relay_service_node_id":"relay_7","label":"Attic NAS",)"
         R"("verification_code":482913})",
         false},
        {"the values as an array", R"(["node-7.home:1","relay_7","Attic NAS","482913"])", false},
        {"not JSON", "paired!", false},
        {"nothing", "", false},
        {"two objects", std::string(kCandidate) + kCandidate, false},
        {"a device id that reads as an option",
         R"({"device_node_id":"--help","relay_service_node_id":"relay_7","label":"A",)"
         R"("verification_code":"1"})",
         false},
        {"a service id with a space",
         R"({"device_node_id":"node-7","relay_service_node_id":"relay 7","label":"A",)"
         R"("verification_code":"1"})",
         false},
        {"an empty device id",
         R"({"device_node_id":"","relay_service_node_id":"relay_7","label":"A","verification_code":"1"})",
         false},
    };
    for (const Case& c : cases) {
        const auto read = panes::devices_sync::read_pair_candidate(c.output);
        EXPECT_EQ(read.has_value(), c.reads) << c.name;
        // Checking `read` as well keeps a case that wrongly fails to read from dereferencing an
        // empty optional; the has_value mismatch is already reported above.
        if (c.reads && read) {
            EXPECT_EQ(*read, attic) << c.name;
        }
    }
}

// A running job sets its own kind's button to "Pairing…" even when a candidate exists. With no
// job, a candidate turns its kind's button into "Approve <label> · <code>". The other kind's
// button keeps its idle text throughout.
TEST(PairingButtons, LabelsFollowTheJobAndTheCandidateOfTheirKind) {
    using panes::devices_sync::MeshState;
    // Only the label and the verification code reach the button texts, so a short device id is
    // enough here.
    const PairCandidate attic{"node-7", "relay_7", "Attic NAS", "482913"};
    struct Case {
        const char* name;
        PairingKind kind;
        bool running;
        bool candidate;
        std::string home;
        std::string device;
    };
    const Case cases[] = {
        {"idle", PairingKind::HomeServer, false, false, "Pair home server", "Add device"},
        {"a home-server discovery", PairingKind::HomeServer, true, false, "Pairing\u2026",
         "Add device"},
        {"a found home server", PairingKind::HomeServer, false, true,
         "Approve Attic NAS \u00b7 482913", "Add device"},
        {"a home-server approval", PairingKind::HomeServer, true, true, "Pairing\u2026",
         "Add device"},
        {"a found personal device", PairingKind::PersonalDevice, false, true, "Pair home server",
         "Approve Attic NAS \u00b7 482913"},
        {"a personal-device approval", PairingKind::PersonalDevice, true, true,
         "Pair home server", "Pairing\u2026"},
    };
    for (const Case& c : cases) {
        MeshState state;
        state.pairing_kind = c.kind;
        state.pairing_running = c.running;
        if (c.candidate) state.candidate = attic;
        // A fresh document for each case builds the page from the MeshState alone, with nothing
        // kept from an earlier case.
        mirn::collab::Document document;
        const mirn::toolkit::WidgetBox page =
            panes::devices_sync::device_mesh_view(state, document);
        // Buttons are found by node id, the same ids the fixture tests below press.
        const auto home = node_with_id(*page, "device_mesh.approve_enrollment");
        const auto device = node_with_id(*page, "device_mesh.approve_personal_device");
        ASSERT_TRUE(home && device) << c.name;
        EXPECT_EQ(home->label, c.home) << c.name;
        EXPECT_EQ(device->label, c.device) << c.name;
        // Both rest while either kind of pairing job runs.
        EXPECT_EQ(home->enabled, !c.running) << c.name;
        EXPECT_EQ(device->enabled, !c.running) << c.name;
    }
}

// A private folder that goes with the test.
struct TempFolder {
    std::filesystem::path path = make_temp_folder();
    // The error_code overload of remove_all reports failure instead of throwing, so a leftover
    // file cannot make this destructor throw.
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Members are built in declaration order: the folder first, then the fakes under its "bin", then
// the fixture, whose factory reads the fake table. They are destroyed in reverse, so the
// environment is restored and the pane and fakes are gone before the folder is removed.
class PairingTest : public ::testing::Test {
  protected:
    TempFolder folder;
    FakePrograms fakes{folder.path / "bin"};
    // The factory gives each pane the fake program table and attaches the request and status
    // channels only when the inputs carry them.
    PaneFixture fixture{[this](const PaneInputs& in) -> mirn::toolkit::WidgetBox {
                            auto pane = std::make_unique<DevicesSyncPane>(fakes.table());
                            if (in.device_mesh_requests) {
                                pane->with_operation_requests(*in.device_mesh_requests);
                            }
                            if (in.operation_status)
                                pane->with_operation_status(*in.operation_status);
                            return pane;
                        },
                        Section::DevicesSync};
    // The approval vectors expect exactly these two paths after "--identity-root" and
    // "--identity-dir".
    ScopedEnv root{"MIRN_IDENTITY_ROOT", (folder.path / "root").string()};
    ScopedEnv identities{"MIRN_IDENTITY_DIR", (folder.path / "identities").string()};

    // Unless a test says otherwise, the privilege fake answers with empty output.
    PairingTest() { fakes.privilege.answer(""); }

    // A dynamic_cast to a reference throws std::bad_cast if the fixture holds a pane of another
    // type.
    DevicesSyncPane& pane() { return dynamic_cast<DevicesSyncPane&>(fixture.pane()); }
    const panes::devices_sync::MeshState& state() { return pane().state(); }

    // Turns once, then clicks. A press must complete; if it does not, the failure prints the
    // button id and the outcome's message.
    void press(std::string_view button) {
        fixture.turn();
        const auto pressed = fixture.activate(button, "click");
        EXPECT_EQ(pressed.state, mirn::ui::host::OutcomeState::Completed)
            << button << ": " << pressed.message.value_or("");
    }

    // Turns until `holds` does. The fake programs answer at once; a busy machine may still take
    // seconds to start them.
    void turn_until(const std::function<bool()>& holds) {
        // Polls every 5 ms for at most 120 seconds. On timeout it returns with `holds` still
        // false, and callers check the condition themselves.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!holds() && std::chrono::steady_clock::now() < deadline) {
            ::usleep(5000);
            fixture.turn();
        }
    }

    // Turns until no pairing job runs.
    void finish_pairing() {
        // The ASSERT returns only from this helper, so the calling test goes on after a timeout;
        // its later checks then fail as well.
        fixture.turn();
        turn_until([&] { return !state().pairing_running; });
        ASSERT_FALSE(state().pairing_running) << "the pairing job never ended";
    }

    // Starts from the status that hand() returns and re-reads the status cell until it leaves
    // Running. After the 120-second limit the caller gets Running back.
    OperationStatus run(const actions::DeviceMeshOperation& operation) {
        OperationStatus status = fixture.hand(operation);
        turn_until([&] {
            status = fixture.cells().status.get();
            return !std::holds_alternative<operation_status::Running>(status);
        });
        return status;
    }

    // Discovers the candidate with the button of `kind`, then approves it with the same button.
    void discover_and_approve(std::string_view button) {
        // The first press runs discovery on the enrol fake. The second press of the same button
        // approves the candidate found, which is what runs the privilege fake.
        fakes.enroll.answer(kCandidate);
        press(button);
        finish_pairing();
        ASSERT_TRUE(state().candidate.has_value()) << state().status_message;
        press(button);
        finish_pairing();
    }

    // Writes the objects in `list` inside the workspaces array of the home's state.json. An empty
    // list gives {"workspaces":[]}, which means no known workspace.
    void write_workspaces(const std::string& list) {
        const auto path = fixture.home().root() / "config/mirn/state.json";
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << R"({"workspaces":[)" << list << "]}";
    }

    // Waits until the fake has begun `count` runs.
    static bool runs_reach(const panes::devices_sync::testing::FakeProgram& program,
                           std::size_t count) {
        // Waits up to 2000 × 5 ms, about ten seconds, without turning the fixture. It only watches
        // the runs the fake has recorded.
        for (int i = 0; i < 2000 && program.runs().size() < count; ++i) ::usleep(5000);
        return program.runs().size() >= count;
    }

    // An absent button yields a visible text, so a failed comparison shows what was missing.
    std::string button_label(std::string_view id) {
        const auto node = node_with_id(fixture.pane(), id);
        return node ? node->label : "(no button)";
    }
};

constexpr std::string_view kHomeButton = "device_mesh.approve_enrollment";
constexpr std::string_view kDeviceButton = "device_mesh.approve_personal_device";

// Each approval runs the privilege fake with the helper's path and subcommand first. A home-server
// approval names the identity root, while a personal-device approval also names the identity
// folder. Both name the candidate's device and service ids, and only home-server approvals may end
// in workspace flags.
TEST_F(PairingTest, ApprovalArgumentVectorsFollowTheKindAndTheWorkspaces) {
    const std::string root = (folder.path / "root").string();
    const std::string dir = (folder.path / "identities").string();
    const Args home_head = {"/usr/libexec/mirn-home-peer-control",
                            "approve-enrollment",
                            "--identity-root",
                            root,
                            "--expected-device",
                            "node-7.home:1",
                            "--expected-service",
                            "relay_7"};
    const Args device = {"/usr/libexec/mirn-home-peer-control",
                         "approve-device",
                         "--identity-root",
                         root,
                         "--identity-dir",
                         dir,
                         "--expected-device",
                         "node-7.home:1",
                         "--expected-service",
                         "relay_7"};
    // The known workspaces in the order written: ids 3, 9, 5, 8.
    const std::string four = R"({"id":3,"name":"Archive"},{"id":9,"name":"Drafts"},)"
                             R"({"id":5,"name":"Cameras"},{"id":8,"name":"Books"})";
    struct Case {
        const char* name;
        std::string workspaces;
        std::vector<std::uint64_t> bindings;
        std::string_view button;
        Args tail;
    };
    // First case: bindings set 5 then 9, and the flags keep that order rather than the list order.
    // Second case: the file lists 8 before 3, yet the expected flags name 3 first. Third case:
    // nothing at all. Fourth case: the same bindings on the device button, which give no flags.
    const std::vector<Case> cases = {
        {"the relay's bindings in their order",
         four,
         {5, 9},
         kHomeButton,
         {"--workspace-id", "5", "--workspace-id", "9"}},
        {"without bindings, the known workspaces in list order",
         R"({"id":8,"name":"Books"},{"id":3,"name":"Archive"})",
         {},
         kHomeButton,
         {"--workspace-id", "3", "--workspace-id", "8"}},
        {"neither: no workspace at all", "", {}, kHomeButton, {}},
        {"a personal device never names workspaces", four, {5, 9}, kDeviceButton, {}},
    };
    for (const Case& c : cases) {
        write_workspaces(c.workspaces);
        // The pane is rebuilt after each write so it reads the new workspace file.
        fixture.rebuild_pane();
        fixture.settle();
        for (const std::uint64_t id : c.bindings) {
            ASSERT_TRUE(std::holds_alternative<operation_status::Succeeded>(
                run(op::SetWorkspace{id, true})))
                << c.name;
        }
        fixture.settle();  // the policy helper the changes started ends first
        discover_and_approve(c.button);
        // Earlier runs of the privilege fake include the policy helper started by SetWorkspace, so
        // only the last run, the approval, is compared.
        const auto runs = fakes.privilege.runs();
        ASSERT_FALSE(runs.empty()) << c.name;
        // The head is chosen by the button pressed, and the case's tail is appended to it.
        Args expected = c.button == kHomeButton ? home_head : device;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(runs.back(), expected) << c.name;
    }
}

// With the identity-folder variable holding a relative path, the approval names
// <XDG_DATA_HOME>/mirn/identities instead. No policy change runs here, so the privilege fake runs
// exactly once.
TEST_F(PairingTest, APersonalDeviceApprovalNamesAnAbsoluteIdentityFolder) {
    ScopedEnv unset_dir("MIRN_IDENTITY_DIR", "relative/identities");
    ScopedEnv data("XDG_DATA_HOME", (folder.path / "data").string());
    fixture.rebuild_pane();
    discover_and_approve(kDeviceButton);
    const auto runs = fakes.privilege.runs();
    ASSERT_EQ(runs.size(), 1U);
    const auto& args = runs.back();
    // Finds the flag and checks that a value follows it before reading that value.
    const auto flag = std::ranges::find(args, "--identity-dir");
    ASSERT_NE(flag, args.end());
    ASSERT_NE(flag + 1, args.end());
    EXPECT_EQ(*(flag + 1), (folder.path / "data/mirn/identities").string());
    EXPECT_EQ(std::ranges::count(args, "--workspace-id"), 0);
}

// Holding the enrol fake keeps the job running, so the "looking" text can be read before the
// outcome. A nonzero status is turned into a "not paired" text carrying the error output trimmed
// of surrounding white space, for example "  no device answered\n" becomes "no device answered".
// Empty error output gives a fixed reason instead.
TEST_F(PairingTest, DiscoveryOutcomesSetTheirTexts) {
    struct Case {
        const char* name;
        std::string output;
        int status;
        std::string error;
        std::string message;
        bool candidate;
    };
    const std::vector<Case> cases = {
        {"a candidate", kCandidate, 0, "",
         "Found Attic NAS. Confirm code 482913 on both devices, then approve.", true},
        {"no verification code",
         R"({"device_node_id":"node-7","relay_service_node_id":"relay_7","label":"Attic NAS"})", 0,
         "", "Nearby discovery returned an invalid identity", false},
        {"an identifier that reads as an option",
         R"({"device_node_id":"-x","relay_service_node_id":"relay_7","label":"A",)"
         R"("verification_code":"1"})",
         0, "", "Nearby discovery returned an invalid identity", false},
        {"a refusal with its reason", "", 3, "  no device answered\n",
         "Device was not paired: no device answered. Choose the pairing action to retry.", false},
        {"a refusal without one", "", 1, "",
         "Device was not paired: the pairing window closed or was cancelled. Choose the pairing "
         "action to retry.",
         false},
    };
    for (const Case& c : cases) {
        fixture.rebuild_pane();
        // The answer is output, exit status and error text. The two invalid-identity cases still
        // exit 0, so the refusal comes from reading the output.
        fakes.enroll.answer(c.output, c.status, c.error);
        fakes.enroll.hold();
        press(kDeviceButton);
        fixture.turn();
        EXPECT_EQ(state().status_message, "Looking for your new device\u2026") << c.name;
        fakes.enroll.release();
        finish_pairing();
        EXPECT_EQ(state().status_message, c.message) << c.name;
        EXPECT_EQ(state().candidate.has_value(), c.candidate) << c.name;
        EXPECT_FALSE(state().discovering) << c.name;
    }
    // The enrol fake records arguments without the program path; device discovery asks for a
    // 15-second timeout.
    EXPECT_EQ(fakes.enroll.runs().back(), (Args{"discover-device", "--timeout", "15"}));
}

TEST_F(PairingTest, ProgramsThatCannotRunOrAreKilledSayWhy) {
    // Discovery that never starts.
    std::filesystem::remove(fakes.enroll.path());
    // The enrol program file was removed just above, so discovery cannot start; the message names
    // the missing program in words.
    press(kHomeButton);
    finish_pairing();
    // Said in words: the runner's own text names the program by its path on the machine.
    EXPECT_EQ(state().status_message,
              "Could not start nearby discovery: the enrolment program is not installed on this "
              "device")
        << state().status_message;

    // An approval whose program is killed keeps the candidate for another try.
    const panes::devices_sync::testing::FakeProgram enroll{folder.path / "bin", "enroll"};
    // A new fake of the same name restores the enrol program, and this time it answers with the
    // candidate.
    enroll.answer(kCandidate);
    press(kHomeButton);
    finish_pairing();
    ASSERT_TRUE(state().candidate.has_value());
    // The privilege helper is rewritten as a script that kills itself with SIGKILL, so the
    // approval ends by a signal instead of an exit status.
    std::ofstream(fakes.privilege.path(), std::ios::trunc) << "#!/bin/sh\nkill -9 $$\n";
    press(kHomeButton);
    finish_pairing();
    EXPECT_EQ(state().status_message,
              "Pairing stopped: the pairing helper was stopped before it finished. Choose the "
              "pairing action to retry.");
    EXPECT_TRUE(state().candidate.has_value());

    // An approval that cannot start keeps it too.
    std::filesystem::remove(fakes.privilege.path());
    // With the helper file gone the approval cannot start, and the candidate survives this too.
    press(kHomeButton);
    finish_pairing();
    EXPECT_EQ(state().status_message,
              "Could not start pairing: the pairing helper is not installed on this device");
    EXPECT_TRUE(state().candidate.has_value());
}

TEST_F(PairingTest, ApprovalsEndPairedOrKeepTheCandidate) {
    // The identity root exists before the approval, so the registration file can be written into
    // it further down.
    std::filesystem::create_directories(folder.path / "root");
    // A refused approval keeps the candidate and the button offers it again.
    fakes.privilege.answer("", 126, "Request dismissed\n");
    // Exit status 126 with the reason "Request dismissed\n" yields the trimmed reason in the
    // refusal text.
    discover_and_approve(kHomeButton);
    EXPECT_EQ(state().status_message,
              "Device was not paired: Request dismissed. Choose the pairing action to retry.");
    ASSERT_TRUE(state().candidate.has_value());
    fixture.settle();
    // After settling, the button shows the kept candidate again, ready for a second approval.
    EXPECT_EQ(button_label(kHomeButton), "Approve Attic NAS \u00b7 482913");

    // The registration the approval wrote is read at its end.
    std::ofstream(folder.path / "root/home-peers.json")
        << R"([{"device_node_id":"node-7.home:1","relay_service_node_id":"relay_7",)"
           R"("label":"Attic NAS","user_public_key":"k","relay_workspace_ids":[]}])";
    // This time the approval exits 0 with the registration file already in place. The pane reports
    // success, clears the candidate and loads one home peer from that file.
    fakes.privilege.answer("");
    press(kHomeButton);
    finish_pairing();
    EXPECT_EQ(state().status_message, "Home server paired");
    EXPECT_FALSE(state().candidate.has_value());
    EXPECT_EQ(state().home_peers.size(), 1U);
    fixture.settle();
    EXPECT_EQ(button_label(kHomeButton), "Pair home server");
}

// The enrol fake is made slow, so the device discovery is still running while the home-server
// button is tried.
TEST_F(PairingTest, OnePairingJobAtATimeAndTheOtherKindDropsTheCandidate) {
    fakes.enroll.answer(kCandidate);
    fakes.enroll.sleep_for(30);
    press(kDeviceButton);
    fixture.turn();
    ASSERT_TRUE(state().pairing_running);
    // While the device job runs, the home button keeps its idle text, though the labels test shows
    // it is disabled.
    fixture.settle(20);
    EXPECT_EQ(button_label(kDeviceButton), "Pairing\u2026");
    EXPECT_EQ(button_label(kHomeButton), "Pair home server");
    // The other button, pressed through the document, is reset without effect.
    const mirn::ui::controls::ControlDocument doc(fixture.document());
    // Writing true to the home button's edit key acts as a press from outside the page. One turn
    // later the key reads false again, the job kind is unchanged and discovery has started only
    // once.
    doc.key("device_mesh.approve_enrollment.edit").write_bool(true);
    fixture.turn();
    EXPECT_EQ(doc.key("device_mesh.approve_enrollment.edit").read_bool(), false);
    EXPECT_EQ(state().pairing_kind, PairingKind::PersonalDevice);
    // Waits until the first run is recorded so the count of exactly one is not read too early.
    ASSERT_TRUE(runs_reach(fakes.enroll, 1));
    EXPECT_EQ(fakes.enroll.runs().size(), 1U);

    // A discovery finds a home server; "Add device" then drops it and looks for a device.
    fixture.rebuild_pane();
    // The slow fake is woken after the pane is rebuilt. The next home press finds a candidate (run
    // two), and the device press discards it and starts its own discovery (run three).
    fakes.enroll.wake();
    press(kHomeButton);
    finish_pairing();
    ASSERT_TRUE(state().candidate.has_value());
    press(kDeviceButton);
    fixture.turn();
    EXPECT_FALSE(state().candidate.has_value());
    EXPECT_EQ(state().pairing_kind, PairingKind::PersonalDevice);
    finish_pairing();
    // Three runs in total prove the refused press started nothing.
    ASSERT_EQ(fakes.enroll.runs().size(), 3U);
    EXPECT_EQ(fakes.enroll.runs().back(), (Args{"discover-device", "--timeout", "15"}));
}

// An idle pane asks for no wake-up. While a helper runs, each query returns a deadline 100 ms
// after the query itself, bounded by the clock read just before and just after it.
TEST_F(PairingTest, ARunningPairingWakesThePaneAndRequestsStillEnd) {
    fixture.settle();
    EXPECT_FALSE(pane().next_wake_deadline().has_value()) << "an idle personal device sleeps";
    fakes.enroll.sleep_for(30);
    press(kHomeButton);
    fixture.turn();
    ASSERT_TRUE(pane().helper_running());
    for (int query = 0; query < 3; ++query) {
        const auto before = std::chrono::steady_clock::now();
        const auto deadline = pane().next_wake_deadline();
        const auto after = std::chrono::steady_clock::now();
        ASSERT_TRUE(deadline.has_value());
        EXPECT_GE(deadline->time_point(), before + std::chrono::milliseconds(100));
        EXPECT_LE(deadline->time_point(), after + std::chrono::milliseconds(100));
    }
    // The policy helper runs beside the discovery; the changes end as they are accepted and the
    // helper's refusal shows in the message line.
    const OperationStatus ended = run(op::SetService{"compute", true});
    // The request ends Succeeded as soon as it is accepted; the helper's outcome then appears in
    // the message line.
    EXPECT_TRUE(std::holds_alternative<operation_status::Succeeded>(ended));
    // The helper's next answer is set once its first run has ended: a run still going reads
    // its answer files as they are rewritten.
    turn_until([&] { return state().status_message == "Saved"; });
    ASSERT_EQ(state().status_message, "Saved");
    fakes.privilege.answer("", 1, "no\n");
    // A refusal by the policy helper still ends the request Succeeded. Exit status 1 with "no\n"
    // shows up only as "Not saved: no", with the reason trimmed.
    const OperationStatus refused = run(op::SetService{"compute", false});
    EXPECT_TRUE(std::holds_alternative<operation_status::Succeeded>(refused));
    turn_until([&] { return state().status_message == "Not saved: no"; });
    EXPECT_EQ(state().status_message, "Not saved: no");
    EXPECT_TRUE(state().pairing_running) << "the discovery still runs";
    // Dropping the pane stops the discovery.
    fixture.drop_pane();
}

// The labels inside the card titled `title`.
std::vector<std::string> card_texts(const mirn::toolkit::Widget& widget, std::string_view title) {
    // Searches depth first and returns the labels of the first card with this title whose labels
    // are not empty, or nothing if none is found.
    if (const auto* card = dynamic_cast<const mirn::ui::widget::Card*>(&widget);
        card != nullptr && card->title() == title) {
        std::vector<std::string> texts;
        for (const auto& node : page_nodes(*card)) texts.push_back(node.label);
        return texts;
    }
    std::vector<std::string> found;
    widget.children([&](const mirn::toolkit::Widget& child) {
        // Once a result is found, later siblings are still walked but cannot replace it.
        if (found.empty()) found = card_texts(child, title);
        return mirn::toolkit::Walk::Continue;
    });
    return found;
}

// Only a label equal to the text counts; a label that merely contains it does not.
bool card_shows(const mirn::toolkit::Widget& page, std::string_view title, std::string_view text) {
    const std::vector<std::string> texts = card_texts(page, title);
    return std::ranges::find(texts, text) != texts.end();
}

// pairing_answer ties the pairing message to its kind's button for as long as the job runs, even
// under a later status message. After the job ends it answers only while the status message still
// equals the pairing message.
TEST(PairingMessages, AnswerTheButtonOfTheirKindWhileTheyAreTheLatest) {
    using panes::devices_sync::MeshState;
    struct Case {
        const char* name;
        PairingKind kind;
        bool running;
        std::string pairing_message;
        std::string status_message;
        std::string_view answered;  // the button answered; empty: none
    };
    const Case cases[] = {
        {"a personal-device discovery", PairingKind::PersonalDevice, true,
         "Looking for your new device…", "Looking for your new device…", kDeviceButton},
        {"a home-server discovery", PairingKind::HomeServer, true,
         "Looking for your new home server…", "Looking for your new home server…", kHomeButton},
        {"a discovery still running under a later message", PairingKind::HomeServer, true,
         "Looking for your new home server…", "Saved", kHomeButton},
        {"a later message after a device pairing",
         PairingKind::PersonalDevice,
         false,
         "Personal device added",
         "Saved",
         {}},
        {"a device pairing's own outcome", PairingKind::PersonalDevice, false,
         "Personal device added", "Personal device added", kDeviceButton},
    };
    for (const Case& c : cases) {
        MeshState state;
        state.pairing_kind = c.kind;
        state.pairing_running = c.running;
        state.pairing_message = c.pairing_message;
        state.status_message = c.status_message;
        // The answer gives the control id and the pairing message; the cases with no answered
        // button expect no answer at all.
        const auto answer = panes::devices_sync::pairing_answer(state);
        ASSERT_EQ(answer.has_value(), !c.answered.empty()) << c.name;
        if (!answer) continue;
        EXPECT_EQ(answer->control, c.answered) << c.name;
        EXPECT_EQ(answer->text, c.pairing_message) << c.name;
        // The page does not say it a second time in its card.
        mirn::collab::Document document;
        const mirn::toolkit::WidgetBox page =
            panes::devices_sync::device_mesh_view(state, document);
        EXPECT_FALSE(card_shows(*page, "Home server or NAS", c.pairing_message)) << c.name;
        EXPECT_FALSE(card_shows(*page, "Add a personal device", c.pairing_message)) << c.name;
    }
}

// A discovery failure shows its refusal text in the card of the button pressed and not in the
// other card, unlike the answered messages above, which neither card repeats.
TEST_F(PairingTest, EachPairingFailureShowsInTheCardOfItsKind) {
    struct Case {
        std::string_view button;
        const char* card;
        const char* other;
    };
    const Case cases[] = {
        {kHomeButton, "Home server or NAS", "Add a personal device"},
        {kDeviceButton, "Add a personal device", "Home server or NAS"},
    };
    const std::string refusal =
        "Device was not paired: no device answered. Choose the pairing action to retry.";
    for (const Case& c : cases) {
        fixture.rebuild_pane();
        // Exit status 2 with untrimmed error text gives the same refusal text for both kinds of
        // pairing.
        fakes.enroll.answer("", 2, "no device answered");
        press(c.button);
        finish_pairing();
        fixture.settle();
        EXPECT_TRUE(card_shows(fixture.pane(), c.card, refusal)) << c.card;
        EXPECT_FALSE(card_shows(fixture.pane(), c.other, refusal)) << c.other;
    }
}

}  // namespace
}  // namespace settings::testing
