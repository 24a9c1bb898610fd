// The registered home servers of the Devices & Sync pane on a fake relay administration program
// that records every run's arguments: the round of status checks, retried removals, renames and
// removals pressed on a server's card, and what each answer leaves on the card.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "panes/devices_sync/device_mesh_pane.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::testing {
namespace {

using panes::devices_sync::DevicesSyncPane;
using std::chrono::milliseconds;

// Reads a whole file as text; a missing file reads as empty text.
std::string server_file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    // Parent folders are made first, so the identity root and the relay folder need not exist
    // before the first write.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The first text the page shows after the control `id`: the answer said by it.
std::optional<std::string> text_after(const mirn::toolkit::Widget& page, std::string_view id) {
    // Walks the page's accessibility nodes in order; once the node with `id` has been passed, the
    // next Text node is returned. Without that id, or with no text after it, the result is
    // nullopt.
    bool past = false;
    for (const mirn::toolkit::AccessibilityNode& node : page_nodes(page)) {
        if (past && node.role == mirn::toolkit::Role::Text) return node.label;
        past = past || node.id == id;
    }
    return std::nullopt;
}

struct Server {
    std::string device;
    std::string service;
    std::string label;
};

// Builds the object form of the registration file, each entry with the key "k" and no workspaces.
// Fields are pasted in without escaping, so a test's names must not hold quotes or backslashes.
std::string registrations(const std::vector<Server>& servers) {
    std::string text = "[";
    for (const Server& server : servers) {
        // A comma goes before every entry but the first: after "[" alone the text has length 1.
        if (text.size() > 1) text += ",";
        text += R"({"device_node_id":")" + server.device + R"(","relay_service_node_id":")" +
                server.service + R"(","label":")" + server.label +
                R"(","user_public_key":"k","relay_workspace_ids":[]})";
    }
    return text + "]";
}

// A relay administration program that appends its arguments to "runs" as one line ("|" after
// each) as it starts, then, per subcommand S, sleeps "sleep.S" seconds, writes "stderr.S" and
// "answer.S" and exits with "status.S" (0 without one). The line is appended with one write, so
// a reader never takes the arguments written so far for a whole run.
class FakeRelayAdmin {
  public:
    explicit FakeRelayAdmin(std::filesystem::path folder) : folder_(std::move(folder)) {
        write_file(program(),
                   "#!/bin/sh\n"
                   "dir='" + folder_.string() + "'\n"
                   "sub=\"$1\"\n"
                   "line=\n"
                   "for a in \"$@\"; do line=\"$line$a|\"; done\n"
                   "printf '%s\\n' \"$line\" >> \"$dir/runs\"\n"
                   "[ -f \"$dir/sleep.$sub\" ] && sleep \"$(cat \"$dir/sleep.$sub\")\"\n"
                   "[ -f \"$dir/stderr.$sub\" ] && cat \"$dir/stderr.$sub\" >&2\n"
                   "[ -f \"$dir/answer.$sub\" ] && cat \"$dir/answer.$sub\"\n"
                   "exit \"$(cat \"$dir/status.$sub\" 2>/dev/null || echo 0)\"\n");
        ::chmod(program().c_str(), 0755);
    }

    std::filesystem::path program() const { return folder_ / "mirn-relay-admin"; }

    // How runs of `subcommand` end.
    void answer(const std::string& subcommand, const std::string& output, int status = 0,
                const std::string& error = "") const {
        // All three files are written, so a later answer for the same subcommand replaces the
        // output, the status and the error together; an empty error still leaves an empty stderr
        // file.
        write_file(folder_ / ("answer." + subcommand), output);
        write_file(folder_ / ("status." + subcommand), std::to_string(status));
        write_file(folder_ / ("stderr." + subcommand), error);
    }
    void delay(const std::string& subcommand, const std::string& seconds) const {
        // The text is handed to the script's sleep as it stands, for example "1".
        write_file(folder_ / ("sleep." + subcommand), seconds);
    }

    // The runs recorded whole: a line still without its end is being written.
    std::vector<std::string> runs() const {
        std::vector<std::string> lines;
        std::istringstream in(server_file_text(folder_ / "runs"));
        // getline sets eof only when it reaches the end without a newline, so a trailing line
        // still being appended is left out, while lines that end in a newline are kept.
        for (std::string line; std::getline(in, line) && !in.eof();) lines.push_back(line);
        return lines;
    }

  private:
    std::filesystem::path folder_;
};

// The three fields below are read by the pane factory each time the pane is rebuilt, so they must
// be set before `show` or a rebuild.
class HomeServers : public ::testing::Test {
  protected:
    // The refresh period of the pane made next: short enough for a round of checks, or so
    // long that no check runs on its own.
    milliseconds period{20};
    // The fake of the pane made next (the first pane, made with the fixture, has none).
    std::string relay_program;
    // False for a pane of a simulated device.
    bool privileged = true;

    // Each pane gets the relay program and the privileged flag from the fields above, the refresh
    // period, and the operation requests when the fixture supplies them.
    PaneFixture fixture{[this](const PaneInputs& in) {
                            panes::devices_sync::MeshPrograms programs;
                            programs.relay_admin = relay_program;
                            programs.privileged = privileged;
                            auto pane = std::make_unique<DevicesSyncPane>(programs);
                            pane->with_refresh_period(period);
                            if (in.device_mesh_requests) {
                                pane->with_operation_requests(*in.device_mesh_requests);
                            }
                            return mirn::toolkit::WidgetBox(std::move(pane));
                        },
                        Section::DevicesSync};
    // Declared after `fixture`, which these members need for the private home; members are
    // initialised in declaration order.
    std::filesystem::path root = fixture.home().root() / "identity";
    ScopedEnv root_env{"MIRN_IDENTITY_ROOT", root.string()};
    FakeRelayAdmin relay{fixture.home().root() / "relay"};

    DevicesSyncPane& pane() { return dynamic_cast<DevicesSyncPane&>(fixture.pane()); }

    // Registers the servers and shows a fresh pane that reads them.
    void show(const std::vector<Server>& servers, milliseconds refresh) {
        // The registrations are written before the rebuild so the pane made next reads them.
        write_file(root / "home-peers.json", registrations(servers));
        relay_program = relay.program().string();
        period = refresh;
        fixture.rebuild_pane();
        fixture.turn();
    }

    // Turns until `done` holds, for at most five seconds.
    bool turn_until(const std::function<bool()>& done) {
        // Polls every 2 ms, turning the fixture each time, and gives up after five seconds so a
        // stuck pane fails an assertion instead of hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            ::usleep(2000);
            fixture.turn();
        }
        return true;
    }
    bool turn_until_runs(std::size_t count) {
        // At least, not exactly: with a 20 ms period more runs may have started by the time this
        // is seen.
        return turn_until([&] { return relay.runs().size() >= count; });
    }
    // Turns until no administration run is in flight.
    bool turn_until_quiet() {
        return turn_until([&] { return !pane().helper_running(); });
    }
    // Ends the round of status checks, then turns until its last run has ended. While checks
    // are due every 20 ms, a run slower than that is followed by the next one in the same turn,
    // so the slot is not seen free between them.
    bool end_round() {
        // With an hour's period no further check becomes due, so the slot empties once the run in
        // flight ends.
        pane().with_refresh_period(std::chrono::hours(1));
        return turn_until_quiet();
    }

    // Every argument is followed by "|", the way the fake records a run.
    std::string status_line(const Server& server) const {
        return "home-peer-status|--identity-root|" + root.string() + "|--device|" +
               server.device + "|--service|" + server.service + "|";
    }
    std::string peer_status(const std::string& device) {
        // "(none)" stands for a server with no status yet.
        const auto& statuses = pane().state().peer_status;
        const auto found = statuses.find(device);
        return found == statuses.end() ? "(none)" : found->second;
    }

    void write_control(const std::string& path, const std::string& text) {
        // Writes into the control's document key, as typing into the name field would.
        mirn::ui::controls::ControlDocument(fixture.document()).key(path).write_text(text);
    }
    void press(const std::string& path) {
        // The press must complete, and one turn lets the pane act on it before the caller looks.
        ASSERT_EQ(fixture.activate(path, "click").state, mirn::ui::host::OutcomeState::Completed)
            << path;
        fixture.turn();
    }
};

// Three servers with distinct device and service ids.
const Server kAttic{"node-a", "relay-a", "Attic NAS"};
const Server kCloset{"node-b", "relay-b", "Closet"};
const Server kOffice{"node-c", "relay-c", "Office"};

TEST_F(HomeServers, ServersAreCheckedInTurnAndTheirContactIsKept) {
    relay.answer("home-peer-status", R"({"files_ready": true})");
    show({kAttic, kCloset, kOffice}, milliseconds(20));
    // Four runs with a 20 ms period: the round goes through all three servers and starts again
    // with the first.
    ASSERT_TRUE(turn_until_runs(4));
    ASSERT_TRUE(end_round());
    const std::vector<std::string> runs = relay.runs();
    EXPECT_EQ(std::vector<std::string>(runs.begin(), runs.begin() + 4),
              (std::vector<std::string>{status_line(kAttic), status_line(kCloset),
                                        status_line(kOffice), status_line(kAttic)}));
    for (const Server& server : {kAttic, kCloset, kOffice}) {
        EXPECT_EQ(peer_status(server.device), "Online \u00b7 Files ready");
    }

    const std::filesystem::path health = root / "home-peer-health.json";
    struct stat info {};
    ASSERT_EQ(::stat(health.c_str(), &info), 0);
    // The health file is readable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    const std::string text = server_file_text(health);
    // Written indented, node-a first, and its contents must match the pane's own last-seen map.
    EXPECT_TRUE(text.starts_with("{\n  \"node-a\": ")) << text;
    const auto written = mirn::json::read<std::map<std::string, std::uint64_t>>(text);
    ASSERT_TRUE(written.has_value()) << text;
    EXPECT_EQ(*written, pane().state().peer_last_seen);
    EXPECT_EQ(written->size(), 3U);
}

TEST_F(HomeServers, PendingRemovalsAreRetriedInsteadOfCheckingAServer) {
    relay.answer("home-peer-status", "{}");
    relay.answer("home-peer-retry-removals", R"({"files_ready": true})");
    // A non-empty pending removals list makes each due run a retry of removals instead of a status
    // check.
    write_file(root / "pending-home-peer-decommissions.json", R"([{"device":"node-z"}])");
    show({kAttic}, milliseconds(20));
    ASSERT_TRUE(turn_until_runs(3));
    ASSERT_TRUE(end_round());
    const std::string retry = "home-peer-retry-removals|--identity-root|" + root.string() + "|";
    for (const std::string& run : relay.runs()) EXPECT_EQ(run, retry);
    EXPECT_FALSE(std::filesystem::exists(root / "home-peer-health.json"))
        << "a retry is no contact with any server";
    EXPECT_TRUE(pane().state().peer_status.empty());

    // With nothing left to retry, the servers are checked again.
    write_file(root / "pending-home-peer-decommissions.json", "[]");
    // The count before is where the first run after the list was emptied will be.
    const std::size_t before = relay.runs().size();
    // end_round set the period to an hour; back to 20 ms so checks become due again.
    pane().with_refresh_period(milliseconds(20));
    ASSERT_TRUE(turn_until_runs(before + 1));
    ASSERT_TRUE(end_round());
    EXPECT_EQ(relay.runs()[before], status_line(kAttic));
    // An answer of "{}", with no files_ready, shows as still syncing files.
    EXPECT_EQ(peer_status("node-a"), "Online \u00b7 Syncing files");
    const auto written =
        mirn::json::read<std::map<std::string, std::uint64_t>>(server_file_text(root / "home-peer-health.json"));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->size(), 1U);
    EXPECT_TRUE(written->contains("node-a"));
}

TEST_F(HomeServers, ARenamePressedDuringAStatusCheckRunsRightAfterIt) {
    relay.answer("home-peer-status", "{}");
    // Each status check takes a second, so the first one still holds the slot when the rename is
    // pressed.
    relay.delay("home-peer-status", "1");
    show({kAttic, kCloset}, milliseconds(20));
    ASSERT_TRUE(turn_until_runs(1));
    ASSERT_TRUE(pane().helper_running()) << "the first status check holds the slot";
    const auto deadline = pane().next_wake_deadline();
    ASSERT_TRUE(deadline.has_value()) << "a running check is polled without an input event";
    // The wake-up must come within 100 ms, well before the one-second check ends.
    EXPECT_LE(deadline->time_point(), std::chrono::steady_clock::now() + milliseconds(100));
    write_control("device_mesh.home_peer.name.node-b.edit", "  Loft NAS ");
    press("device_mesh.home_peer.rename.node-b.edit");
    ASSERT_TRUE(turn_until_runs(3));
    const std::vector<std::string> runs = relay.runs();
    EXPECT_EQ(runs[0], status_line(kAttic));
    // The typed name reaches the program trimmed of its spaces.
    EXPECT_EQ(runs[1], "home-peer-rename|--identity-root|" + root.string() +
                           "|--device|node-b|--service|relay-b|--label|Loft NAS|");
    EXPECT_EQ(runs[2], status_line(kCloset)) << "the round goes on where it was";
}

TEST_F(HomeServers, OnlyTheLatestPressWaitsForTheSlot) {
    relay.answer("home-peer-status", "{}");
    relay.delay("home-peer-status", "1");
    show({kAttic, kCloset}, milliseconds(20));
    ASSERT_TRUE(turn_until_runs(1));
    // While the slot is held, a rename and then a removal are pressed; the removal, pressed last,
    // is the one that runs.
    write_control("device_mesh.home_peer.name.node-a.edit", "First");
    press("device_mesh.home_peer.rename.node-a.edit");
    // Two presses because the first one only asks for confirmation and the second one starts the
    // removal.
    press("device_mesh.home_peer.remove.node-b.edit");
    press("device_mesh.home_peer.remove.node-b.edit");
    ASSERT_TRUE(turn_until_runs(2));
    EXPECT_EQ(relay.runs()[1], "home-peer-remove|--identity-root|" + root.string() +
                                   "|--device|node-b|--service|relay-b|");
}

TEST_F(HomeServers, NamesAreCheckedAndTrimmedBeforeARename) {
    struct Case {
        std::string typed;
        std::string sent;  // empty: no run
    };
    std::string accents;
    // 64 "é" is 64 characters but 128 bytes in UTF-8, and it is accepted, so the limit counts
    // characters.
    for (int i = 0; i < 64; ++i) accents += "\u00e9";
    const std::vector<Case> cases = {
        {"  Loft NAS\t", "Loft NAS"},
        {accents, accents},
        {"", ""},
        {"   ", ""},
        {"bad\x01name", ""},
        {std::string(65, 'a'), ""},
    };
    // An hour's period keeps status checks out of the way, so the only runs counted here are
    // renames.
    show({kAttic}, std::chrono::hours(1));
    for (const Case& c : cases) {
        const std::size_t before = relay.runs().size();
        write_control("device_mesh.home_peer.name.node-a.edit", c.typed);
        press("device_mesh.home_peer.rename.node-a.edit");
        // The run, if any, is waited out before the runs are counted.
        ASSERT_TRUE(turn_until_quiet());
        const std::vector<std::string> runs = relay.runs();
        if (c.sent.empty()) {
            EXPECT_EQ(runs.size(), before) << "typed: " << c.typed;
            // Nothing ran, and the press is answered with what a name must be.
            fixture.turn();
            EXPECT_EQ(text_after(fixture.pane(), "device_mesh.home_peer.rename.node-a.edit"),
                      "Attic NAS was not renamed: a name has 1 to 64 characters, none of them "
                      "control characters.")
                << "typed: " << c.typed;
        } else {
            ASSERT_EQ(runs.size(), before + 1) << "typed: " << c.typed;
            EXPECT_TRUE(runs.back().ends_with("|--label|" + c.sent + "|")) << runs.back();
        }
    }
}

TEST_F(HomeServers, AServerIdentityThatCouldReadAsAnOptionNeverReachesTheProgram) {
    // Each is refused for a different reason: a leading dash, a space, an empty service, 129
    // characters, a slash.
    const std::vector<Server> invalid = {
        {"-rf", "relay-1", "Dash"},
        {"node-2", "relay two", "Space"},
        {"node-3", "", "Empty service"},
        {std::string(129, 'n'), "relay-4", "Long"},
        {"node/5", "relay-5", "Slash"},
    };
    // Letters, digits, underscore, dot, colon and dash are all accepted.
    const Server valid{"Node_6.local:7-x", "relay-6", "Fine"};
    std::vector<Server> servers = invalid;
    servers.push_back(valid);
    relay.answer("home-peer-status", "{}");
    show(servers, milliseconds(20));
    // Turns until every server has its status: the valid one answered by the program, each invalid
    // one marked without a run.
    ASSERT_TRUE(turn_until([&] {
        return peer_status(valid.device) == "Online \u00b7 Syncing files" &&
               std::ranges::all_of(invalid, [&](const Server& s) {
                   return peer_status(s.device) == "Offline \u00b7 invalid home server identity";
               });
    }));
    ASSERT_TRUE(end_round());
    // A rename pressed on one of them is refused the same way.
    write_control("device_mesh.home_peer.name.-rf.edit", "Renamed");
    press("device_mesh.home_peer.rename.-rf.edit");
    ASSERT_TRUE(turn_until_quiet());
    // Every recorded run is a status check of the valid server, so neither an invalid server's
    // check nor the rename reached the program.
    for (const std::string& run : relay.runs()) EXPECT_EQ(run, status_line(valid));
    EXPECT_FALSE(relay.runs().empty());
}

TEST_F(HomeServers, EachAnswerLeavesItsStatusLine) {
    struct Case {
        std::string name;
        std::string output;
        int status;
        std::string error;
        std::optional<std::uint64_t> seen_ago_ms;
        std::string expected;
        // Whether the last-seen time and the health file are updated for this answer.
        bool contact;  // the run counts as contact with the server
    };
    // An object answer counts as contact even when files_ready is not a boolean; output that is
    // not a JSON object leaves "Connecting…"; a refusal shows its error trimmed, or "not
    // reachable" without one, or how long ago the server was last seen when the health file has a
    // time.
    const std::vector<Case> cases = {
        {"removed", R"({"files_ready": true, "decommissioned": true})", 0, "", {}, "Removed", true},
        {"empty object", "{}", 0, "", {}, "Online \u00b7 Syncing files", true},
        {"not a boolean", R"({"files_ready": "yes"})", 0, "", {}, "Online \u00b7 Syncing files",
         true},
        {"not json", "ready", 0, "", {}, "Connecting\u2026", false},
        {"not an object", "[true]", 0, "", {}, "Connecting\u2026", false},
        {"refused", "", 3, "  relay unreachable\n", {}, "Offline \u00b7 relay unreachable", false},
        {"silent refusal", "", 3, "", {}, "Offline \u00b7 not reachable", false},
        {"refused, seen before", "", 3, "down", 5 * 60'000, "Offline \u00b7 Last seen 5 min ago",
         false},
    };
    // Wall-clock milliseconds since the epoch, the unit of the health file's times.
    const auto now_ms = [] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path health = root / "home-peer-health.json";
        // Removed before every case so no time written by an earlier case is read.
        std::filesystem::remove(health);
        std::optional<std::uint64_t> seen;
        if (c.seen_ago_ms) {
            // For example, with 5 * 60'000 ms the stored time is five minutes ago, which shows as
            // "Last seen 5 min ago".
            seen = now_ms() - *c.seen_ago_ms;
            write_file(health, R"({"node-a":)" + std::to_string(*seen) + "}");
        }
        // Empty when no health file was written for this case.
        const std::string before = server_file_text(health);
        relay.answer("home-peer-status", c.output, c.status, c.error);
        // An hour's period, so the only run is the one started by hand below.
        show({kAttic}, std::chrono::hours(1));
        // Taken before the run, so a last-seen time set by it must be no earlier than this.
        const std::uint64_t started = now_ms();
        ASSERT_EQ(pane().state().home_peers.size(), 1U);
        pane().run_relay_admin(pane().state().home_peers.front(),
                               panes::devices_sync::kHomePeerStatus, std::nullopt);
        // "Connecting…" is set as soon as the run starts, before any turn.
        EXPECT_EQ(peer_status("node-a"), "Connecting\u2026");
        ASSERT_TRUE(turn_until_quiet());
        EXPECT_EQ(peer_status("node-a"), c.expected);
        const auto& last_seen = pane().state().peer_last_seen;
        if (c.contact) {
            ASSERT_TRUE(last_seen.contains("node-a"));
            EXPECT_GE(last_seen.at("node-a"), started);
            // The file is rewritten with exactly this layout, holding the one time just recorded.
            EXPECT_EQ(server_file_text(health),
                      "{\n  \"node-a\": " + std::to_string(last_seen.at("node-a")) + "\n}");
        } else {
            // Without contact, the last-seen time stays what the health file held, or absent when
            // there was none.
            EXPECT_EQ(last_seen.contains("node-a") ? std::optional(last_seen.at("node-a"))
                                                   : std::nullopt,
                      seen);
            EXPECT_EQ(server_file_text(health), before) << "the health file is left as it was";
        }
    }
}

TEST_F(HomeServers, AHealthFileThatCannotBeReadIsNotReplaced) {
    const std::filesystem::path health = root / "home-peer-health.json";
    // One file padded past 1'048'576 bytes and one folder in the file's place; neither can be
    // read, and neither may be overwritten.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"over the size limit",
         [&] { write_file(health, R"({"node-a":1})" + std::string(1'048'576, ' ')); }},
        {"a folder", [&] { std::filesystem::create_directories(health / "kept"); }},
    };
    relay.answer("home-peer-status", R"({"files_ready": true})");
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(health);
        make();
        const bool folder = std::filesystem::is_directory(health);
        // A folder has no text to compare, so its contents are checked instead.
        const std::string before = folder ? "" : server_file_text(health);
        show({kAttic}, std::chrono::hours(1));
        pane().run_relay_admin(pane().state().home_peers.front(),
                               panes::devices_sync::kHomePeerStatus, std::nullopt);
        ASSERT_TRUE(turn_until_quiet());
        // The status is still shown even though the health time could not be kept.
        EXPECT_EQ(peer_status("node-a"), "Online \u00b7 Files ready");
        if (folder) {
            EXPECT_TRUE(std::filesystem::exists(health / "kept"));
        } else {
            EXPECT_EQ(server_file_text(health), before);
        }
    }
}

TEST_F(HomeServers, AMissingProgramLeavesTheServerOfflineAndWritesNothing) {
    show({kAttic}, milliseconds(20));
    // The program is removed after the pane is shown, so the first check finds it missing.
    std::filesystem::remove(relay.program());
    ASSERT_TRUE(turn_until([&] { return peer_status("node-a").starts_with("Offline \u00b7 "); }));
    // The offline status names the missing program's path.
    EXPECT_NE(peer_status("node-a").find(relay.program().string()), std::string::npos)
        << peer_status("node-a");
    EXPECT_FALSE(std::filesystem::exists(root / "home-peer-health.json"));
}

TEST_F(HomeServers, RemovingAServerAsksFirstAndCancelUndoesIt) {
    relay.answer("home-peer-remove", R"({"decommissioned": true})");
    show({kAttic}, std::chrono::hours(1));
    const std::string remove = "device_mesh.home_peer.remove.node-a.edit";
    const std::string cancel = "device_mesh.home_peer.cancel_remove.node-a.edit";

    // The first press only marks the removal as pending and asks for review; nothing runs yet.
    press(remove);
    EXPECT_TRUE(pane().state().pending_removals.contains("node-a"));
    EXPECT_EQ(pane().state().status_message,
              "Review the file-copy warning, then choose Revoke & remove to stop Attic NAS "
              "permanently");
    press(cancel);
    EXPECT_FALSE(pane().state().pending_removals.contains("node-a"));
    fixture.turn();
    // Once cancelled, the warning row and its cancel button are gone, so a second cancel cannot
    // complete.
    EXPECT_NE(fixture.activate(cancel, "click").state, mirn::ui::host::OutcomeState::Completed)
        << "the warning row is gone with its button";
    EXPECT_TRUE(relay.runs().empty());

    press(remove);
    // The second press of the same control confirms, and exactly one removal runs.
    press(remove);
    ASSERT_TRUE(turn_until_quiet());
    ASSERT_EQ(relay.runs().size(), 1U);
    EXPECT_EQ(relay.runs()[0], "home-peer-remove|--identity-root|" + root.string() +
                                   "|--device|node-a|--service|relay-a|");
    EXPECT_EQ(peer_status("node-a"), "Removed");
    EXPECT_FALSE(pane().state().pending_removals.contains("node-a"));
}

// A rename or a removal pressed on a server's card is answered by the button pressed, once, in
// words: what it did, or why nothing changed; without the relay tool, what its absence means,
// not where it was looked for.
TEST_F(HomeServers, ARenameOrRemovalIsAnsweredByItsButtonInWords) {
    const std::string rename = "device_mesh.home_peer.rename.node-a.edit";
    const std::string remove = "device_mesh.home_peer.remove.node-a.edit";
    // Turns so the page shows the answer, then checks that the words follow the pressed control
    // and appear only once on the page.
    const auto said_once = [&](const std::string& control, const std::string& words) {
        fixture.turn();
        EXPECT_EQ(text_after(fixture.pane(), control), words);
        EXPECT_EQ(std::ranges::count(page_texts(fixture.pane()), words), 1) << words;
    };
    relay.answer("home-peer-rename", "{}");
    relay.answer("home-peer-remove", R"({"decommissioned": true})");
    show({kAttic, kCloset}, std::chrono::hours(1));
    write_control("device_mesh.home_peer.name.node-a.edit", "Loft NAS");
    press(rename);
    ASSERT_TRUE(turn_until_quiet());
    said_once(rename, "Attic NAS is now named Loft NAS.");
    press(remove);
    press(remove);
    ASSERT_TRUE(turn_until_quiet());
    said_once(remove, "Attic NAS was revoked and removed.");

    // Without the program, both actions are answered with what its absence means, not with a path.
    std::filesystem::remove(relay.program());
    const std::string absent =
        "the relay administration tool is not installed on this device, so its home servers "
        "cannot be renamed or removed from here.";
    write_control("device_mesh.home_peer.name.node-b.edit", "Loft NAS");
    press("device_mesh.home_peer.rename.node-b.edit");
    ASSERT_TRUE(turn_until_quiet());
    said_once("device_mesh.home_peer.rename.node-b.edit", "Closet was not renamed: " + absent);
    press("device_mesh.home_peer.remove.node-b.edit");
    press("device_mesh.home_peer.remove.node-b.edit");
    ASSERT_TRUE(turn_until_quiet());
    said_once("device_mesh.home_peer.remove.node-b.edit", "Closet was not removed: " + absent);
}

// A simulated device (the demo, tests) reads its servers' status but never renames, removes or
// retries a removal on the person's real servers.
TEST_F(HomeServers, OnASimulatedDeviceServersAreOnlyRead) {
    relay.answer("home-peer-status", R"({"files_ready": true})");
    // A pending removal is waiting, yet the first run is still a status check.
    write_file(root / "pending-home-peer-decommissions.json", R"([{"device":"node-z"}])");
    // Read by the pane factory, so the pane shown next acts as a simulated device.
    privileged = false;
    show({kAttic}, milliseconds(20));
    ASSERT_TRUE(turn_until_runs(1));
    ASSERT_TRUE(end_round());
    EXPECT_EQ(relay.runs()[0], status_line(kAttic)) << "no retry of a removal";
    EXPECT_EQ(peer_status("node-a"), "Online \u00b7 Files ready");

    const std::size_t before = relay.runs().size();
    write_control("device_mesh.home_peer.name.node-a.edit", "Loft NAS");
    press("device_mesh.home_peer.rename.node-a.edit");
    // The rename is refused at once, before any turn, with no run.
    EXPECT_EQ(pane().state().status_message,
              "Not changed: a simulated device changes nothing on this machine");
    const std::string remove = "device_mesh.home_peer.remove.node-a.edit";
    press(remove);
    press(remove);
    ASSERT_TRUE(turn_until_quiet());
    // Neither the rename nor the two removal presses added a run.
    EXPECT_EQ(relay.runs().size(), before);
    EXPECT_EQ(pane().state().status_message,
              "Not changed: a simulated device changes nothing on this machine");
}

}  // namespace
}  // namespace settings::testing
