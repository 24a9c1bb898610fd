// The real program read and operated as a screen reader does: through the accessibility
// registry of a desktop's accessibility bus, with the program's bridge on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <chrono>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bounded_command/run.hpp"
#include "support/accessibility_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/screen_reader_dump.hpp"

namespace settings {
namespace {

using nlohmann::json;
using testing::has_state;

// Fixture that starts a private accessibility bus, then launches the program with that bus's
// environment so its bridge registers there. Each test reads or drives it only through the screen
// reader script. a11y_ is declared before app_, so the bus is built first and is torn down only
// after the program.
class ScreenReader : public ::testing::Test {
  protected:
    void SetUp() override {
        // The bus must be up before launch because program_env() carries its address into the
        // program; with an empty address the program would have no registry to join.
        ASSERT_FALSE(a11y_.address().empty()) << "the accessibility bus did not start";
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20), a11y_.program_env())) << app_.error();
    }

    // The screen reader's answer to one command, parsed; its error output on failure.
    json read(const std::vector<std::string>& command) {
        // env sets two variables for the script: the accessibility bus it queries, and the
        // program's own session bus. The script path comes from the MIRN_SCREEN_READER macro, and
        // the caller's words are appended after it as the script's arguments.
        std::vector<std::string> args{"AT_SPI_BUS_ADDRESS=" + a11y_.address(),
                                      "DBUS_SESSION_BUS_ADDRESS=" + app_.address(),
                                      "/usr/bin/python3", MIRN_SCREEN_READER};
        args.insert(args.end(), command.begin(), command.end());
        // Output is capped at 16u << 20 = 16 MiB, so a full tree dump fits. The run is bounded at
        // 60 seconds.
        auto ran =
            mirn::bounded_command::run("/usr/bin/env", args, 16u << 20, std::chrono::seconds(60));
        // A run that could not start records a non-fatal failure and yields null json. Callers
        // then fail on their own checks, such as is_object() or comparing with true.
        if (!ran) {
            ADD_FAILURE() << ran.error().text();
            return json();
        }
        // Kept before the exit status is checked, so a failing test can print what the script
        // wrote. After a failed start it still holds the previous run's output.
        last_output_ = ran->standard_output;
        if (ran->exit_status != 0) {
            ADD_FAILURE() << ran->standard_error;
            return json();
        }
        // nlohmann's parse throws on malformed output, and gtest reports that as an uncaught
        // exception in the test.
        return json::parse(ran->standard_output);
    }

    // Returns a copy of the first node in dump order whose role and name both match, or nullopt
    // when none does.
    static std::optional<json> node_where(const json& dump, const std::string& role,
                                          const std::string& name) {
        for (const json& node : dump["nodes"]) {
            if (node["role"] == role && node["name"] == name) return node;
        }
        return std::nullopt;
    }
    testing::AccessibilityBus a11y_;
    testing::RunningApp app_;
    std::string last_output_;
};

TEST_F(ScreenReader, ListsTheApplicationWithItsSidebarPageHeadingAndControls) {
    const json dump = read({"dump"});
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["application"], "Settings");
    // The dump lists the application root first, with its descendants after it.
    EXPECT_EQ(dump["nodes"][0]["role"], "application");

    const auto bluetooth = node_where(dump, "list item", "Bluetooth");
    ASSERT_TRUE(bluetooth) << dump.dump();
    EXPECT_TRUE(has_state(*bluetooth, "selectable"));
    // The row must offer exactly one action; any extra action makes the arrays differ.
    EXPECT_EQ((*bluetooth)["actions"], json::array({"click"}));

    const auto network = node_where(dump, "heading", "Network");
    ASSERT_TRUE(network) << dump.dump();
    // Attribute values come through as strings, so the level is compared with "1", not 1.
    EXPECT_EQ((*network)["attributes"]["level"], "1");

    // A card title, then the card's switches under their visible names.
    bool card_heading = false;
    int switches = 0;
    for (const json& node : dump["nodes"]) {
        // value() with a default treats a node with no level attribute as not a card title.
        if (node["role"] == "heading" && node["attributes"].value("level", "") == "2") {
            card_heading = true;
        }
        if (node["role"] == "toggle button") {
            ++switches;
            const std::string name = node["name"];
            EXPECT_FALSE(name.empty());
            // A name with a dot fails, which catches a dotted id such as "audio.volume" shown in
            // place of the visible label.
            EXPECT_EQ(name.find('.'), std::string::npos) << name;
            EXPECT_TRUE(has_state(node, "checkable")) << name;
            EXPECT_TRUE(has_state(node, "focusable")) << name;
        }
    }
    EXPECT_TRUE(card_heading);
    EXPECT_GT(switches, 0);
}

TEST_F(ScreenReader, PressingTheBluetoothRowOpensBluetooth) {
    EXPECT_EQ(read({"do", "list item", "Bluetooth", "click"}), json(true)) << last_output_;
    json snapshot;
    // The program's own snapshot is polled up to 200 times at 10 ms, about two seconds, and the
    // loop stops early on a match. The check after the loop reports the last snapshot on timeout.
    for (int attempt = 0; attempt < 200; ++attempt) {
        snapshot = testing::snapshot_of(app_);
        if (snapshot["selected_category"] == "bluetooth") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(snapshot["selected_category"], "bluetooth");
    // A fresh dump is needed because the page heading changes only after the selection lands.
    const auto heading = node_where(read({"dump"}), "heading", "Bluetooth");
    ASSERT_TRUE(heading);
    EXPECT_EQ((*heading)["attributes"]["level"], "1");
}

TEST_F(ScreenReader, FocusAndASwitchedStateArriveAsEvents) {
    const json dump = read({"dump"});
    std::string name;
    for (const json& node : dump["nodes"]) {
        // The first enabled switch in dump order is used, so the later actions are able to change
        // it.
        if (node["role"] == "toggle button" && has_state(node, "enabled")) {
            name = node["name"];
            break;
        }
    }
    ASSERT_FALSE(name.empty()) << dump.dump();

    // watch takes an event name, a role, a name and an action. It performs the action on that node
    // and returns the events it saw, as an array.
    const json focused =
        read({"watch", "object:state-changed:focused", "toggle button", name, "grab-focus"});
    ASSERT_TRUE(focused.is_array()) << last_output_;
    ASSERT_FALSE(focused.empty()) << "no focus event";
    // Only the last event is checked; earlier focus events, such as focus leaving elsewhere, may
    // come before it.
    EXPECT_EQ(focused.back()["name"], name);
    EXPECT_EQ(focused.back()["detail1"], 1);

    const json switched =
        read({"watch", "object:state-changed:checked", "toggle button", name, "click"});
    ASSERT_TRUE(switched.is_array()) << last_output_;
    // One click must produce exactly one checked-state event, not a duplicate.
    ASSERT_EQ(switched.size(), 1u) << switched.dump();
    EXPECT_EQ(switched[0]["name"], name);
}

TEST_F(ScreenReader, ASecretFieldNeverRevealsItsText) {
    const std::string secret = "correct-horse-battery";
    // The field sits far down the page: reading the whole tree builds it, once the page has had
    // its first reading of the device.
    ASSERT_TRUE(testing::wait_for_node(app_, [](const json& node) {
        return node.value("id", json()) == "network.hotspot.password";
    }));
    const json typed =
        testing::activate(app_, "network.hotspot.password", "set-value", secret);
    ASSERT_EQ(typed["state"], "completed") << typed;
    const json dump = read({"dump"});
    // The raw script output is searched, not only the parsed fields, so the secret may appear in
    // no field at all.
    EXPECT_EQ(last_output_.find(secret), std::string::npos);
    bool found = false;
    for (const json& node : dump["nodes"]) {
        if (node["attributes"].value("id", "") != "network.hotspot.password") continue;
        found = true;
        EXPECT_EQ(node["role"], "password text");
        // Both the text and its length are hidden, so a count of 21 characters would also fail.
        EXPECT_EQ(node["text"], "");
        EXPECT_EQ(node["characters"], 0);
    }
    EXPECT_TRUE(found) << dump.dump();
}

TEST_F(ScreenReader, TheSidebarIsAListWhoseCurrentRowIsSelected) {
    const json dump = read({"dump"});
    int depth = -1;
    int rows = 0;
    for (const json& node : dump["nodes"]) {
        // Rows are counted only after the list named Sections is seen, and only one level below
        // it. Items of other lists or deeper items are skipped.
        if (node["role"] == "list" && node["name"] == "Sections") depth = node["depth"];
        if (node["role"] != "list item" || depth < 0 || node["depth"] != depth + 1) continue;
        ++rows;
        // Selected, as a list's row is, not checked as a switch is.
        EXPECT_FALSE(has_state(node, "checked")) << node.dump();
        // Exactly one row is selected, Network, which is the page shown at launch, as the first
        // test's heading shows.
        EXPECT_EQ(has_state(node, "selected"), node["name"] == "Network") << node.dump();
    }
    EXPECT_EQ(rows, 22);
}

TEST_F(ScreenReader, ClientsFindACacheToAsk) {
    // Every client asks each application for its cache first; an empty one is an answer.
    EXPECT_EQ(read({"cache"}), json(0)) << last_output_;
}

TEST_F(ScreenReader, ListsOfferTheirOptionsAndSlidersReadAsThePageShowsThem) {
    ASSERT_EQ(read({"do", "list item", "Sound", "click"}), json(true)) << last_output_;
    ASSERT_TRUE(testing::wait_for_node(app_, [](const json& node) {
        return node.value("id", json()) == "audio.volume";
    }));
    const json dump = read({"dump"});
    bool slider = false;
    // An index loop is used because a combo box is checked against the node that follows it. This
    // relies on the dump listing children right after their parent.
    for (std::size_t i = 0; i < dump["nodes"].size(); ++i) {
        const json& node = dump["nodes"][i];
        if (node["attributes"].value("id", "") == "audio.volume") {
            slider = true;
            EXPECT_EQ(node["role"], "slider");
            const std::string text = node["attributes"].value("valuetext", "");
            ASSERT_FALSE(text.empty()) << node.dump();
            EXPECT_EQ(text.back(), '%') << text;
            // get<double>() throws if step is missing or is not a number, which fails the test.
            EXPECT_GT(node["value"]["step"].get<double>(), 0.0) << node.dump();
        }
        if (node["role"] == "combo box") {
            // The next node is the list of its options, with the chosen one selected.
            ASSERT_LT(i + 1, dump["nodes"].size());
            const json& list = dump["nodes"][i + 1];
            EXPECT_EQ(list["role"], "list") << node.dump();
            EXPECT_EQ(list["depth"], node["depth"].get<int>() + 1);
        }
    }
    EXPECT_TRUE(slider);
}

TEST_F(ScreenReader, AListWithNothingChosenReadsWhatItShows) {
    ASSERT_EQ(read({"do", "list item", "Displays", "click"}), json(true)) << last_output_;
    ASSERT_TRUE(testing::wait_for_node(app_, [](const json& node) {
        // This waits on the program's own tree, whose roles use underscores and whose text is
        // under "label". The screen reader dump below uses spaced roles and "name".
        return node["role"] == "combo_box" && node["label"] == "Position";
    }));
    int positions = 0;
    const json dump = read({"dump"});
    for (const json& node : dump["nodes"]) {
        if (node["role"] != "combo box") continue;
        // Every list reads what its box shows: the choice, or the prompt in its place.
        EXPECT_TRUE(node.contains("text") && !node["text"].get<std::string>().empty())
            << node.dump();
        if (node["name"] != "Position") continue;
        ++positions;
        // A place is offered for each other display; the screen shows "Automatic", which is
        // none of them.
        EXPECT_EQ(node.value("text", ""), "Automatic") << node.dump();
    }
    EXPECT_GT(positions, 0) << last_output_;
}

TEST_F(ScreenReader, ShortcutsAreNamedByWhatTheyDoWithTheirChordBesideTheName) {
    ASSERT_EQ(read({"do", "list item", "Keyboard Shortcuts", "click"}), json(true))
        << last_output_;
    ASSERT_TRUE(testing::wait_for_node(app_, [](const json& node) {
        return node.value("label", json()) == "Open search";
    }));
    const auto search = node_where(read({"dump"}), "push button", "Open search");
    ASSERT_TRUE(search) << last_output_;
    const std::string description = (*search)["description"];
    EXPECT_FALSE(description.empty());
    EXPECT_NE(description.find("+"), std::string::npos) << description;
}

TEST_F(ScreenReader, ControlsThatShareANameAreToldApartAndHiddenOnesAreNotShowing) {
    const json dump = read({"dump"});
    std::map<std::string, std::vector<std::string>> descriptions;
    // What labels each of them, by the label's name.
    std::map<std::string, std::vector<json>> labels;
    bool hidden = false;
    for (const json& node : dump["nodes"]) {
        if (has_state(node, "focusable")) {
            const std::string shared =
                node["role"].get<std::string>() + " " + node["name"].get<std::string>();
            // Grouped by role plus name, so a "toggle button Enabled" and a "push button Enabled"
            // are never counted as sharing a name.
            descriptions[shared].push_back(node["description"]);
            // A node with no described_by relation contributes an empty array, which fails the
            // comparison further down.
            labels[shared].push_back(node["relations"].value("described_by", json::array()));
        }
        // The page is longer than the window: what lies below is there, but not showing.
        if (node["role"] != "application" && !has_state(node, "showing")) hidden = true;
    }
    EXPECT_TRUE(hidden);
    int shared_names = 0;
    for (const auto& [name, told] : descriptions) {
        // Names held by one control only are skipped; only groups of two or more are checked.
        if (told.size() < 2) continue;
        ++shared_names;
        // The sizes match only when no two descriptions repeat. For example, two switches
        // described "Wi-Fi" and "Bluetooth" give a set of 2 for 2 entries.
        std::set<std::string> distinct(told.begin(), told.end());
        EXPECT_EQ(distinct.size(), told.size()) << name;
        // Each is labelled by the text that describes it: the row it belongs to.
        for (std::size_t i = 0; i < told.size(); ++i) {
            // descriptions and labels were filled in the same order, so index i pairs a control's
            // description with its own described_by list. That list must hold exactly that one
            // text.
            EXPECT_EQ(labels[name][i], json::array({told[i]})) << name;
        }
    }
    EXPECT_GT(shared_names, 0) << "the page shows no controls that share a name";
}

}  // namespace
}  // namespace settings
