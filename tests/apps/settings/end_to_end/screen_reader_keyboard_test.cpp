// The real program in an X server of the test's own, read by a screen reader through the
// accessibility registry and operated from the keyboard alone: the window's activation, keys
// that reach key listeners before the window, and focus that stays where the keyboard put it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bounded_command/run.hpp"
#include "support/accessibility_bus.hpp"
#include "support/device_document.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/screen_reader_dump.hpp"
#include "support/x_hands.hpp"
#include "support/xvfb.hpp"

namespace settings {
namespace {

using nlohmann::json;
using testing::has_state;


class ScreenReaderOnX : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        ASSERT_FALSE(a11y_.address().empty()) << "the accessibility bus did not start";
        ASSERT_TRUE(app_.start(x_.display(), a11y_.program_env())) << app_.error();
        ASSERT_TRUE(app_.wait_ready()) << app_.error();
        ASSERT_TRUE(x_.focus_window(testing::kWindowTitle));
    }

    // The screen reader's answer to one command, parsed.
    json read(const std::vector<std::string>& command) {
        std::vector<std::string> args{"AT_SPI_BUS_ADDRESS=" + a11y_.address(),
                                      "DBUS_SESSION_BUS_ADDRESS=" + app_.address(),
                                      "DISPLAY=" + x_.display(), "/usr/bin/python3",
                                      MIRN_SCREEN_READER};
        args.insert(args.end(), command.begin(), command.end());
        auto ran =
            mirn::bounded_command::run("/usr/bin/env", args, 16u << 20, std::chrono::seconds(60));
        if (!ran) {
            ADD_FAILURE() << ran.error().text();
            return json();
        }
        if (ran->exit_status != 0) {
            ADD_FAILURE() << ran->standard_error;
            return json();
        }
        return json::parse(ran->standard_output);
    }

    // Presses the keys (xdotool's names) as a person would, one after the other.
    void press(const std::vector<std::string>& keys) {
        std::vector<std::string> args{"key", "--delay", "80"};
        args.insert(args.end(), keys.begin(), keys.end());
        ASSERT_TRUE(x_.xdotool(args));
    }

    // The node that has the keyboard, in the window's own tree; null when none.
    json focused() {
        auto found = testing::find_node(testing::accessibility(app_), [](const json& node) {
            return node["states"]["focused"] == true;
        });
        return found ? *found : json();
    }
    std::string focused_id() {
        const json node = focused();
        return node.is_null() ? std::string() : node.value("id", json("")).get<std::string>();
    }
    // Waits until the focused node's id is `id`; the last one seen.
    std::string focus_becomes(const std::string& id) {
        std::string seen;
        testing::becomes([&] {
            seen = focused_id();
            return seen == id;
        });
        return seen;
    }
    std::string section() { return testing::snapshot_of(app_).value("selected_category", ""); }

    // Whether `holds()` became true within `limit`: generous, for a loaded machine.
    static bool within(std::chrono::seconds limit, const std::function<bool()>& holds) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!holds()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // Whether the window shows a text holding `words`.
    bool shows_text(const std::string& words) {
        return testing::find_node(testing::accessibility(app_), [&](const json& node) {
                   return node["role"] == "text" &&
                          node["label"].get<std::string>().find(words) != std::string::npos;
               }).has_value();
    }
    // Opens the section from its sidebar row, then gives the keyboard to its page from the
    // row once `ready` (a node of the page) shows, as a person does who waits for the page.
    void open_from_row(const std::string& row, const std::string& title,
                       const std::function<bool(const json&)>& ready) {
        ASSERT_EQ(read({"do", "list item", title, "click"}), json(true));
        ASSERT_EQ(read({"focus", testing::section_row(row)}), json(true));
        ASSERT_EQ(focus_becomes(testing::section_row(row)), testing::section_row(row));
        ASSERT_TRUE(within(std::chrono::seconds(30), [&] {
            return testing::find_node(testing::accessibility(app_), ready).has_value();
        }));
        press({"Return"});
        ASSERT_TRUE(within(std::chrono::seconds(30), [&] {
            const std::string now = focused_id();
            return !now.empty() && now != testing::section_row(row);
        }));
    }

    testing::Xvfb x_;
    testing::AccessibilityBus a11y_;
    testing::RunningApp app_;
};

TEST_F(ScreenReaderOnX, TheWindowIsActiveWhileItHasTheKeyboard) {
    const json dump = read({"dump"});
    ASSERT_TRUE(dump.is_object());
    const json& frame = dump["nodes"][1];
    EXPECT_EQ(frame["role"], "frame");
    EXPECT_TRUE(has_state(frame, "active")) << frame.dump();

    // The keyboard goes to the root window, then back.
    const json away = read({"keys", "window:activate,window:deactivate", "", "search",
                            "--maxdepth", "0", ".*", "windowfocus"});
    ASSERT_TRUE(away.is_object());
    ASSERT_FALSE(away["events"].empty()) << away.dump();
    EXPECT_EQ(away["events"].back()["type"], "window:deactivate");
    EXPECT_EQ(away["events"].back()["name"], "Settings");
    EXPECT_FALSE(has_state(read({"dump"})["nodes"][1], "active"));

    // Back, the window is active first; then the row that kept the keyboard is focused again,
    // where a screen reader that follows the active window hears it (as when the window starts
    // with the open section's row focused).
    const json back =
        read({"keys", "window:activate,window:deactivate,object:state-changed:focused", "",
              "search", "--sync", "--name", std::string("^") + testing::kWindowTitle + "$",
              "windowfocus", "--sync"});
    const json& events = back["events"];
    const auto activated = std::find_if(events.begin(), events.end(), [](const json& event) {
        return event["type"] == "window:activate";
    });
    ASSERT_NE(activated, events.end()) << back.dump();
    EXPECT_EQ((*activated)["role"], "frame");
    EXPECT_TRUE(has_state(*activated, "active"));
    const auto focused_after = std::find_if(activated, events.end(), [](const json& event) {
        return event["type"] == "object:state-changed:focused" && event["detail1"] == 1;
    });
    ASSERT_NE(focused_after, events.end()) << back.dump();
    EXPECT_EQ((*focused_after)["role"], "list item");
    EXPECT_EQ((*focused_after)["name"], "Network");
}

TEST_F(ScreenReaderOnX, ArmingAShortcutRecorderSaysItWaitsForKeys) {
    const std::string lock = "shortcuts.lock";
    ASSERT_NO_FATAL_FAILURE(
        open_from_row("keyboard_shortcuts", "Keyboard Shortcuts",
                      [&](const json& node) { return node.value("id", json()) == lock; }));
    ASSERT_EQ(read({"focus", lock}), json(true));
    ASSERT_EQ(focus_becomes(lock), lock);
    // The recorder's value, the prompt, is not read on a push button: its description is, as
    // it changes.
    const json heard = read(
        {"hear", "object:property-change:accessible-description", "Press keys", "key", "space"});
    ASSERT_TRUE(within(std::chrono::seconds(30), [&] {
        return testing::node_with_id(testing::accessibility(app_), lock).value("value", "") ==
               "Press keys\u2026";
    }));
    int told = 0;
    for (const json& event : heard["events"]) {
        if (event.value("id", "") == lock &&
            event.value("data", "").find("Press keys") != std::string::npos) {
            ++told;
        }
    }
    EXPECT_EQ(told, 1) << heard.dump();
    press({"Escape"});
}

TEST_F(ScreenReaderOnX, KeysReachKeyListenersFirstAndAConsumedKeyIsNotHandled) {
    const json heard = read({"keys", "object:state-changed:focused", "", "key", "Tab"});
    ASSERT_TRUE(heard.is_object());
    ASSERT_EQ(heard["keys"].size(), 2u) << heard.dump();
    EXPECT_EQ(heard["keys"][0]["pressed"], true);
    EXPECT_EQ(heard["keys"][1]["pressed"], false);
    for (const json& key : heard["keys"]) {
        EXPECT_EQ(key["string"], "Tab");
        EXPECT_EQ(key["sym"], 0xff09);
        // The X server's own key code for Tab on an evdev keyboard.
        EXPECT_EQ(key["code"], 23);
    }
    // Not consumed, the key moved the focus on from the open section's row, where the window
    // opened.
    std::string first;
    ASSERT_TRUE(within(std::chrono::seconds(30), [&] {
        first = focused_id();
        return !first.empty() && first != testing::section_row("network");
    })) << first;
    ASSERT_FALSE(heard["events"].empty()) << heard.dump();

    // Consumed, the same key leaves the focus where it was.
    const json taken = read({"keys", "object:state-changed:focused", "Tab", "key", "Tab"});
    ASSERT_FALSE(taken["keys"].empty()) << taken.dump();
    EXPECT_EQ(taken["keys"][0]["consumed"], true);
    EXPECT_TRUE(taken["events"].empty()) << taken.dump();
    EXPECT_EQ(focused_id(), first);

    // Typed letters are heard with their text.
    const json typed = read({"keys", "", "", "type", "Bt"});
    std::vector<std::string> strings;
    for (const json& key : typed["keys"]) {
        if (key["pressed"] == true) strings.push_back(key["string"]);
    }
    EXPECT_EQ(strings, (std::vector<std::string>{"Shift_L", "B", "t"})) << typed.dump();
}

TEST_F(ScreenReaderOnX, OpeningASectionFromTheKeyboardPutsFocusOnItsPageAndRebuildsKeepIt) {
    // The page has read the adapter, so its switch can take the keyboard.
    ASSERT_EQ(read({"do", "list item", "Bluetooth", "click"}), json(true));
    ASSERT_TRUE(testing::wait_for_node(app_, [](const json& node) {
        return node.value("id", json()) == "bluetooth.toggle" && node["states"]["enabled"] == true;
    }));
    ASSERT_EQ(read({"focus", testing::section_row("bluetooth")}), json(true));
    focus_becomes(testing::section_row("bluetooth"));
    press({"Return"});
    // The page's first control, not the row that opened it.
    const std::string first = focus_becomes("bluetooth.toggle");
    ASSERT_EQ(first, "bluetooth.toggle");
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-bluetooth-keyboard-focus"));

    // Switching Bluetooth off rebuilds the page; the switch keeps the keyboard.
    const json before = testing::node_with_id(testing::accessibility(app_), "bluetooth.toggle");
    testing::pause_to_look();
    press({"space"});
    ASSERT_TRUE(testing::becomes([&] {
        const json now = testing::node_with_id(testing::accessibility(app_), "bluetooth.toggle");
        return !now.is_null() && now["states"]["checked"] != before["states"]["checked"];
    }));
    EXPECT_EQ(focused_id(), "bluetooth.toggle");

    // The next Tab goes on from there, not from the search field.
    press({"Tab"});
    testing::becomes([&] { return focused_id() != "bluetooth.toggle"; });
    const json next = focused();
    ASSERT_FALSE(next.is_null());
    EXPECT_NE(next.value("id", json("")), "settings.search");
    EXPECT_NE(next["role"], "list_item") << next.dump();
}

TEST_F(ScreenReaderOnX, UpAndDownMoveThroughTheSidebarList) {
    ASSERT_EQ(read({"focus", testing::section_row("bluetooth")}), json(true));
    focus_becomes(testing::section_row("bluetooth"));
    press({"Down"});
    ASSERT_TRUE(testing::becomes([&] { return section() != "network"; }));
    const std::string below = section();
    EXPECT_NE(below, "bluetooth");
    // The row below has the keyboard and is the selected one.
    const std::string row = focus_becomes(testing::section_row(below));
    EXPECT_EQ(row, testing::section_row(below));
    press({"Up"});
    ASSERT_TRUE(testing::becomes([&] { return section() == "bluetooth"; }));
    EXPECT_EQ(focus_becomes(testing::section_row("bluetooth")), testing::section_row("bluetooth"));

    const json dump = read({"dump"});
    bool in_list = false;
    for (std::size_t i = 0; i < dump["nodes"].size(); ++i) {
        const json& node = dump["nodes"][i];
        if (node["role"] == "list" && node["name"] == "Sections") in_list = true;
        if (node["role"] != "list item" || node["name"] != "Bluetooth") continue;
        EXPECT_TRUE(in_list) << "the rows sit in no list";
        EXPECT_TRUE(has_state(node, "selected")) << node.dump();
        EXPECT_FALSE(has_state(node, "checked")) << node.dump();
    }
}

TEST_F(ScreenReaderOnX, TheSidebarIsOneTabStopAtTheOpenSectionWithItsEndsOnHomeAndEnd) {
    // The window opens with the keyboard on the open section's row.
    EXPECT_EQ(focus_becomes(testing::section_row("network")), testing::section_row("network"));
    std::vector<std::string> rows;
    testing::each_node(testing::accessibility(app_), [&](const json& node) {
        if (node["role"] == "list_item" && node["id"].is_string()) rows.push_back(node["id"]);
    });
    ASSERT_EQ(rows.size(), 22u);

    // Sound open: Tab from the search field enters the list at its row, not at the first.
    ASSERT_EQ(read({"do", "list item", "Sound", "click"}), json(true));
    ASSERT_TRUE(testing::becomes([&] { return section() == "sound"; }));
    ASSERT_EQ(read({"focus", "settings.search"}), json(true));
    ASSERT_EQ(focus_becomes("settings.search"), "settings.search");
    press({"Tab"});
    EXPECT_EQ(focus_becomes(testing::section_row("sound")), testing::section_row("sound"));
    // Tab leaves the list for the page, and Shift+Tab from there comes back to the same row.
    press({"Tab"});
    ASSERT_TRUE(within(std::chrono::seconds(30),
                       [&] { return focused_id() != testing::section_row("sound"); }));
    EXPECT_EQ(std::find(rows.begin(), rows.end(), focused_id()), rows.end()) << focused_id();
    press({"shift+Tab"});
    EXPECT_EQ(focus_becomes(testing::section_row("sound")), testing::section_row("sound"));

    // End and Home reach the list's last and first rows and open their sections.
    press({"End"});
    EXPECT_EQ(focus_becomes(rows.back()), rows.back());
    EXPECT_TRUE(testing::becomes(
        [&] { return testing::section_row(section()) == rows.back(); }));
    press({"Home"});
    EXPECT_EQ(focus_becomes(rows.front()), rows.front());
    EXPECT_TRUE(testing::becomes(
        [&] { return testing::section_row(section()) == rows.front(); }));
}

TEST_F(ScreenReaderOnX, AClickOnARowOfAScrolledSidebarLeavesTheSidebarWhereItWas) {
    const auto bounds_of = [&](const std::string& section) {
        return testing::node_with_id(testing::accessibility(app_), testing::section_row(section))
            .value("bounds", json::array());
    };
    const auto at = [](double value) { return std::to_string(static_cast<int>(value)); };
    const json before = bounds_of("users");
    ASSERT_EQ(before.size(), 4u);
    // The wheel over the sidebar, as a person scrolls it.
    const double x = (before[0].get<double>() + before[2].get<double>()) / 2.0;
    ASSERT_TRUE(x_.xdotool({"search", "--sync", "--name",
                            std::string("^") + testing::kWindowTitle + "$", "mousemove",
                            "--window", "%1", at(x), "300", "click", "--repeat", "6", "--delay",
                            "50", "5"}));
    json scrolled;
    ASSERT_TRUE(within(std::chrono::seconds(30), [&] {
        scrolled = bounds_of("users");
        return scrolled.size() == 4u && scrolled[1] != before[1];
    })) << before;
    const double y = (scrolled[1].get<double>() + scrolled[3].get<double>()) / 2.0;
    ASSERT_GT(y, 0.0);

    // A click on the row opens its section, and the row stays under the pointer.
    ASSERT_TRUE(x_.xdotool({"search", "--sync", "--name",
                            std::string("^") + testing::kWindowTitle + "$", "mousemove",
                            "--window", "%1", at(x), at(y), "click", "1"}));
    ASSERT_TRUE(testing::becomes([&] { return section() == "users"; })) << section();
    // The next frames have shown the page that opened.
    ASSERT_TRUE(testing::wait_for_node(app_, [](const json& node) {
        return node["role"] == "heading" && node.value("level", 0) == 1 &&
               node["label"] == "Users";
    }));
    EXPECT_EQ(bounds_of("users"), scrolled);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-users-clicked-in-scrolled-sidebar"));
}

TEST_F(ScreenReaderOnX, AControlWhosePressFailsSaysSoEvenWhenTheFailureComesLate) {
    // Pixel 8 is paired: its Connect button is the first after its name.
    const auto connect_of_pixel = [&] {
        bool after_name = false;
        std::string found;
        testing::each_node(testing::accessibility(app_), [&](const json& node) {
            if (node["role"] == "text" && node["label"] == "Pixel 8") after_name = true;
            if (after_name && found.empty() && node["role"] == "button" &&
                node["label"] == "Connect") {
                found = node["id"].get<std::string>();
            }
        });
        return found;
    };
    ASSERT_NO_FATAL_FAILURE(open_from_row("bluetooth", "Bluetooth", [](const json& node) {
        return node["role"] == "text" && node["label"] == "Pixel 8";
    }));
    const std::string connect = connect_of_pixel();
    ASSERT_FALSE(connect.empty());
    ASSERT_EQ(read({"focus", connect}), json(true));
    ASSERT_EQ(focus_becomes(connect), connect);

    // Another program holds the device a while: the press waits for it, then fails.
    std::promise<void> held;
    std::thread holder([&] {
        testing::change_device_document(app_, [&](json&) {
            held.set_value();
            std::this_thread::sleep_for(std::chrono::seconds(6));
        });
    });
    held.get_future().wait();
    // A screen reader listens while the key is pressed, as Orca does.
    const std::string failure = "another program is changing the device state";
    const json heard = read({"hear",
                             "object:announcement,object:property-change:accessible-description",
                             failure, "key", "Return"});
    holder.join();
    ASSERT_TRUE(within(std::chrono::seconds(30), [&] { return shows_text(failure); }));
    EXPECT_EQ(focused_id(), connect);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-bluetooth-failed-press-focus"));

    // The button that was pressed says the failure in its description, which screen readers
    // read out as it changes: once, and by no other event, so that it is heard once, with one
    // mark between it and what follows.
    int told = 0;
    for (const json& event : heard["events"]) {
        EXPECT_FALSE(event.contains("gone")) << event.dump();
        const std::string data = event.value("data", "");
        if (data.find(failure) == std::string::npos) continue;
        ++told;
        EXPECT_EQ(event["type"], "object:property-change:accessible-description") << event;
        EXPECT_EQ(event.value("id", ""), connect) << event;
        EXPECT_EQ(data.find(".."), std::string::npos) << data;
    }
    EXPECT_EQ(told, 1) << heard.dump();
    // Nor is it read back with the button: a reader that reads the button again (its focus
    // handled late, or asked where it is) hears the button, not the answer a second time.
    const json dump = read({"dump"});
    for (const json& node : dump.value("nodes", json::array())) {
        EXPECT_EQ(node.value("description", "").find(failure), std::string::npos) << node.dump();
    }
}

TEST_F(ScreenReaderOnX, ThePrintersPageKeepsTheKeyboardAcrossItsPeriodicReadings) {
    ASSERT_NO_FATAL_FAILURE(open_from_row("printers", "Printers", [](const json& node) {
        return node["role"] == "text" &&
               node["label"].get<std::string>().find("Quarterly report.pdf") != std::string::npos;
    }));
    // The page's controls in the order Tab visits them, from the first one.
    std::vector<std::string> order;
    bool on_page = false;
    testing::each_node(testing::accessibility(app_), [&](const json& node) {
        const std::string id = node.value("id", json("")).is_string()
                                   ? node.value("id", json("")).get<std::string>()
                                   : std::string();
        if (id == focused_id()) on_page = true;
        if (on_page && node["states"]["focusable"] == true && node["role"] != "generic") {
            order.push_back(id);
        }
    });
    ASSERT_GT(order.size(), 8u);

    std::vector<std::string> visited{focused_id()};
    for (std::size_t step = 1; step < order.size(); ++step) {
        // Every few steps another program changes a job; the page's next reading shows it,
        // rebuilt, and the control that has the keyboard keeps it.
        if (step % 3 == 0) {
            const std::string title = "Printed at step " + std::to_string(step);
            // A job renamed: the page's texts change, its controls stay the same.
            testing::change_device_document(
                app_, [&](json& device) { device["printing"]["jobs"][0]["title"] = title; });
            ASSERT_TRUE(within(std::chrono::seconds(30), [&] { return shows_text(title); }))
                << title;
            EXPECT_EQ(focused_id(), visited.back()) << "after the reading at step " << step;
        }
        const std::string was = focused_id();
        press({"Tab"});
        ASSERT_TRUE(within(std::chrono::seconds(30), [&] { return focused_id() != was; }));
        visited.push_back(focused_id());
    }
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-printers-keyboard-focus"));
    // Tab went through the page in order, never back to the search field or the sidebar.
    std::vector<std::string> expected(order.begin(), order.begin() + visited.size());
    EXPECT_EQ(visited, expected);
}

// The page reads the print system every few seconds by itself. With the keyboard on Refresh, a
// screen reader listening for a good while hears nothing: no reading renames the button, moves
// the focus or announces anything.
TEST_F(ScreenReaderOnX, AnIdlePrintersPageWithFocusOnRefreshSaysNothing) {
    const std::string refresh = "settings.printers.refresh";
    ASSERT_NO_FATAL_FAILURE(open_from_row("printers", "Printers", [](const json& node) {
        return node["role"] == "text" &&
               node["label"].get<std::string>().find("Quarterly report.pdf") != std::string::npos;
    }));
    ASSERT_EQ(read({"focus", refresh}), json(true));
    ASSERT_EQ(focus_becomes(refresh), refresh);
    // Nothing is awaited: the reader listens for its whole limit, several readings long.
    const json heard =
        read({"hear",
              "object:property-change:accessible-name,object:announcement,focus:,"
              "object:state-changed:focused,object:property-change:accessible-description",
              "nothing is awaited", "sleep", "0"});
    EXPECT_TRUE(heard["events"].empty()) << heard.dump();
    EXPECT_EQ(focused_id(), refresh);
    const json button = testing::node_with_id(testing::accessibility(app_), refresh);
    EXPECT_EQ(button.value("label", std::string()), "Refresh") << button;
}

// Apply asks whether to keep the layout, with the seconds left: a screen reader hears the
// question once, as the keyboard reaches Keep, and not again at every second of the count
// while the person listens for what to press.
TEST_F(ScreenReaderOnX, TheKeepQuestionIsToldOnceAndNotAtEverySecond) {
    (void)app_.call("Resource", "settings.section:displays");  // the device is seeded at first use
    ASSERT_NO_FATAL_FAILURE(testing::change_device_document(
        app_, [](json& doc) { doc["display"]["confirm_timeout_ms"] = 6000; }));
    ASSERT_NO_FATAL_FAILURE(open_from_row("displays", "Displays", [](const json& node) {
        return node["role"] == "text" && node["label"] == "DELL U2720Q";
    }));
    const json staged = testing::finished(
        app_, testing::invoke(app_, "settings.display-output:DP-2", "position",
                              R"({"choice":"Below of Built-in display"})"));
    ASSERT_EQ(staged["state"], "completed") << staged;
    ASSERT_TRUE(within(std::chrono::seconds(10), [&] { return shows_text("The layout is staged, not active."); }));
    ASSERT_EQ(read({"focus", "settings.display.apply"}), json(true));
    ASSERT_EQ(focus_becomes("settings.display.apply"), "settings.display.apply");

    // Heard from the press until the layout went back by itself, seconds later.
    const json heard =
        read({"hear",
              "object:announcement,object:property-change:accessible-description",
              "they were not kept in time", "key", "Return"});
    int told = 0;
    for (const json& event : heard["events"]) {
        if (event.value("data", "").find("Restoring the previous layout") != std::string::npos) {
            ++told;
        }
    }
    EXPECT_EQ(told, 1) << heard.dump();
}

}  // namespace
}  // namespace settings
