// The Displays section of the real program on the machine's own displays, without a simulated
// device: the X server is Xorg with the dummy driver, started by the test.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "shared/xorg_dummy.hpp"
#include "shared/zombie_children.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using mirn::testing::XorgDummy;
using nlohmann::json;

constexpr const char* kDisplaysOnX = "settings.section:displays";
const std::string kServerOutput = "settings.display-output:";

class DisplaysOnTheSystem : public ::testing::Test {
  protected:
    void launch(const std::vector<std::string>& env) {
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20), env)) << app_.error();
        ASSERT_EQ(run(kDisplaysOnX, "open")["state"], "completed");
    }

    // Xorg with a second display lit right of the first.
    void start_x() {
        ASSERT_TRUE(x_.started()) << x_.error();
        ASSERT_TRUE(x_.add_mode("DUMMY1", "1280x720_60",
                                {"74.25", "1280", "1390", "1430", "1650", "720", "725", "730",
                                 "750", "+hsync", "+vsync"}));
        ASSERT_TRUE(
            x_.xrandr({"--output", "DUMMY1", "--mode", "1280x720_60", "--right-of", "DUMMY0"}));
    }

    // Xorg with two displays, the program on it, and the second display turned off by Apply:
    // the change then waits for Keep.
    void apply_second_display_off() {
        start_x();
        launch({"MIRN_DEVICE_STATE=", "DISPLAY=" + x_.display()});
        ASSERT_TRUE(shows("DUMMY1"));
        const json done = run(kServerOutput + "DUMMY1", "enabled", R"({"value":false})");
        ASSERT_EQ(done["state"], "completed") << done;
        ASSERT_EQ(run(kDisplaysOnX, "apply")["state"], "completed");
        ASSERT_TRUE(testing::becomes([&] { return x_.geometry("DUMMY1").empty(); }));
    }

    // Whether every child the program started and that ended has been collected, soon.
    ::testing::AssertionResult no_zombie_children() {
        if (testing::becomes([&] { return mirn::testing::zombie_children(app_.pid()).empty(); })) {
            return ::testing::AssertionSuccess();
        }
        auto failure = ::testing::AssertionFailure() << "zombie children:";
        for (const std::string& name : mirn::testing::zombie_children(app_.pid())) {
            failure << " " << name;
        }
        return failure;
    }

    json run(const std::string& resource, const std::string& action,
             const std::string& args = "{}") {
        return testing::finished(app_, testing::invoke(app_, resource, action, args));
    }
    bool shows(const std::string& text) { return testing::shows_soon(app_, text); }
    // The output xrandr reports as the primary display; empty when there is none.
    std::string primary() {
        const auto text = x_.xrandr({"--current"});
        if (!text) return "?";
        const std::size_t at = text->find(" connected primary ");
        if (at == std::string::npos) return {};
        const std::size_t start = text->rfind('\n', at);
        return text->substr(start == std::string::npos ? 0 : start + 1,
                            at - (start == std::string::npos ? 0 : start + 1));
    }
    // The gamma xrandr reports for a lit output ("1.0:1.0:1.0" when untouched).
    std::string gamma(const std::string& output) {
        const auto text = x_.xrandr({"--verbose", "--current"});
        if (!text) return {};
        const std::size_t at = text->find("\n" + output + " ");
        const std::size_t line = text->find("Gamma:", at);
        if (at == std::string::npos || line == std::string::npos) return {};
        const std::size_t value = text->find_first_not_of(" \t", line + 6);
        return text->substr(value, text->find('\n', value) - value);
    }

    XorgDummy x_;
    testing::RunningApp app_;
};

TEST_F(DisplaysOnTheSystem, ThePageListsTheServersDisplaysAndMovesOneOnIt) {
    start_x();
    launch({"MIRN_DEVICE_STATE=", "DISPLAY=" + x_.display()});
    EXPECT_TRUE(shows("DUMMY0"));
    EXPECT_TRUE(shows("DUMMY1"));
    EXPECT_TRUE(shows("2048 × 1536 @ 60 Hz"));
    const std::string tree = testing::accessibility(app_).dump();
    for (const char* invented : {"Built-in display", "DELL U2720Q", "eDP-1", "DUMMY5"}) {
        EXPECT_EQ(tree.find(invented), std::string::npos) << invented;
    }
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-xorg"));

    json done = run(kServerOutput + "DUMMY1", "position", R"({"choice":"Left of DUMMY0"})");
    EXPECT_EQ(done["state"], "completed") << done;
    done = run(kDisplaysOnX, "apply");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_TRUE(testing::becomes([&] { return x_.geometry("DUMMY1") == "1280x720+0+0"; }))
        << x_.geometry("DUMMY1");
    EXPECT_EQ(x_.geometry("DUMMY0"), "2048x1536+1280+0");
    EXPECT_TRUE(shows("Everything looks correct"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-xorg-keep"));
    done = run(kDisplaysOnX, "confirm");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Display changes kept.");
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+0+0");

    // An orientation the server cannot show is staged like any other and refused when applied,
    // naming the output; nothing of it reaches the server.
    done = run(kServerOutput + "DUMMY0", "transform", R"({"choice":"Portrait right"})");
    EXPECT_EQ(done["state"], "completed") << done;
    done = run(kDisplaysOnX, "apply");
    EXPECT_EQ(done["state"], "failed") << done;
    EXPECT_NE(done.value("message", std::string()).find("DUMMY0 cannot be turned"),
              std::string::npos)
        << done;
    EXPECT_EQ(x_.geometry("DUMMY0"), "2048x1536+1280+0");
    done = run(kDisplaysOnX, "discard");
    EXPECT_EQ(done["state"], "completed") << done;

    // So is a scale: the server shows every display at 100%, and says so when it is applied.
    done = run(kServerOutput + "DUMMY0", "scale", R"({"choice":"125%"})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Display change staged. Apply it to preview the new configuration.");
    done = run(kDisplaysOnX, "apply");
    EXPECT_EQ(done["state"], "failed") << done;
    EXPECT_NE(done.value("message", std::string()).find("The X server cannot scale DUMMY0"),
              std::string::npos)
        << done;
    EXPECT_EQ(x_.geometry("DUMMY0"), "2048x1536+1280+0");
    done = run(kDisplaysOnX, "discard");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Staged display changes discarded.");
    EXPECT_TRUE(shows("No unapplied display changes."));
    done = run(kDisplaysOnX, "apply");
    EXPECT_EQ(done["state"], "failed") << done;
    EXPECT_EQ(done["message"], "There are no staged display changes to apply.");
}

// The server has sixteen outputs, two of them with a display: automation is offered those two,
// each placed only beside the other, as the page shows them.
TEST_F(DisplaysOnTheSystem, AutomationIsOfferedTheConnectedOutputsOnly) {
    start_x();
    launch({"MIRN_DEVICE_STATE=", "DISPLAY=" + x_.display()});
    const json section = testing::resource_with_items(app_, kDisplaysOnX);
    EXPECT_EQ(testing::ids_of(section["children"]),
              (std::vector<std::string>{kServerOutput + "DUMMY0", kServerOutput + "DUMMY1"}));
    const json first = testing::resource_with_items(app_, kDisplaysOnX)["children"][0];
    EXPECT_EQ(testing::choices_of(first, "position"),
              (std::vector<std::string>{"Automatic", "Left of DUMMY1", "Right of DUMMY1",
                                        "Above of DUMMY1", "Below of DUMMY1"}));
    EXPECT_EQ(testing::choices_of(first, "mirror"),
              (std::vector<std::string>{"Extend workspace", "Mirror DUMMY1"}));
}

// An X server may run without a primary display. Settings leaves it so while the person changes
// nothing, and a change that was not kept takes nothing of itself along when it goes back.
TEST_F(DisplaysOnTheSystem, AServerWithoutAPrimaryDisplayStaysSo) {
    start_x();
    ASSERT_TRUE(x_.xrandr({"--noprimary"}));
    ASSERT_EQ(primary(), "");
    launch({"MIRN_DEVICE_STATE=", "DISPLAY=" + x_.display()});
    ASSERT_TRUE(shows("DUMMY1"));

    json done = run(kDisplaysOnX, "apply");
    EXPECT_EQ(done["state"], "failed") << done;
    EXPECT_EQ(done["message"], "There are no staged display changes to apply.");
    done = run(kDisplaysOnX, "discard");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Staged display changes discarded.");
    done = run(kDisplaysOnX, "night_light", R"({"value":true})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Night Light turned on.");
    EXPECT_TRUE(shows("No unapplied display changes."));
    EXPECT_EQ(primary(), "");

    // A change of the person's completes the layout with a primary display; Revert puts the
    // server back as it was, without one.
    done = run(kServerOutput + "DUMMY1", "position", R"({"choice":"Below of DUMMY0"})");
    ASSERT_EQ(done["state"], "completed") << done;
    ASSERT_EQ(run(kDisplaysOnX, "apply")["state"], "completed");
    ASSERT_TRUE(testing::becomes([&] { return x_.geometry("DUMMY1") == "1280x720+0+1536"; }));
    EXPECT_EQ(primary(), "DUMMY0");
    done = run(kDisplaysOnX, "revert");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_TRUE(testing::becomes([&] { return x_.geometry("DUMMY1") == "1280x720+2048+0"; }));
    EXPECT_EQ(primary(), "");

    app_.stop();
    EXPECT_EQ(primary(), "");
}

// Going back undoes the change, not what another program did meanwhile: an output it moved
// after Apply stays where it put it, and the answer names it; the rest of the layout goes back.
TEST_F(DisplaysOnTheSystem, ARevertLeavesAnOutputAnotherProgramChangedMeanwhileAndSaysSo) {
    start_x();
    launch({"MIRN_DEVICE_STATE=", "DISPLAY=" + x_.display()});
    ASSERT_TRUE(shows("DUMMY1"));
    json done = run(kServerOutput + "DUMMY1", "position", R"({"choice":"Left of DUMMY0"})");
    ASSERT_EQ(done["state"], "completed") << done;
    ASSERT_EQ(run(kDisplaysOnX, "apply")["state"], "completed");
    ASSERT_TRUE(testing::becomes([&] { return x_.geometry("DUMMY1") == "1280x720+0+0"; }));
    ASSERT_EQ(x_.geometry("DUMMY0"), "2048x1536+1280+0");

    ASSERT_TRUE(x_.xrandr({"--output", "DUMMY1", "--pos", "0x1536"}));
    ASSERT_TRUE(testing::becomes([&] { return x_.geometry("DUMMY1") == "1280x720+0+1536"; }));
    done = run(kDisplaysOnX, "revert");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"],
              "Display changes reverted. Another program changed DUMMY1 meanwhile: it was left as "
              "it is.");
    EXPECT_TRUE(testing::becomes([&] { return x_.geometry("DUMMY0") == "2048x1536+0+0"; }))
        << x_.geometry("DUMMY0");
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+0+1536");
}

TEST_F(DisplaysOnTheSystem, RevertNowPutsTheServerBack) {
    ASSERT_NO_FATAL_FAILURE(apply_second_display_off());
    ASSERT_TRUE(shows("Something is wrong"));
    const json done =
        testing::finished(app_, testing::activate(app_, "settings.display.revert", "click", ""));
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_TRUE(testing::becomes([&] { return x_.geometry("DUMMY1") == "1280x720+2048+0"; }));
    EXPECT_TRUE(shows("No unapplied display changes."));
    EXPECT_TRUE(no_zombie_children());
}

// The layout nobody kept goes back at the deadline, and the restore watch that stood by for it
// ends and is collected: the program, which may run on for hours, keeps no zombie child.
TEST_F(DisplaysOnTheSystem, AnUnkeptLayoutGoesBackByItselfAndItsWatchIsCollected) {
    ASSERT_NO_FATAL_FAILURE(apply_second_display_off());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (x_.geometry("DUMMY1") != "1280x720+2048+0" && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(x_.geometry("DUMMY1"), "1280x720+2048+0");
    EXPECT_TRUE(shows("No unapplied display changes."));
    EXPECT_TRUE(no_zombie_children());
}

TEST_F(DisplaysOnTheSystem, AKilledProgramsUnkeptLayoutComesBackByTheDeadline) {
    start_x();
    launch({"MIRN_DEVICE_STATE=", "DISPLAY=" + x_.display()});
    ASSERT_TRUE(shows("DUMMY1"));
    json done = run(kServerOutput + "DUMMY1", "position", R"({"choice":"Below of DUMMY0"})");
    ASSERT_EQ(done["state"], "completed") << done;
    const auto applied = std::chrono::steady_clock::now();
    done = run(kDisplaysOnX, "apply");
    ASSERT_EQ(done["state"], "completed") << done;
    ASSERT_TRUE(testing::becomes([&] { return x_.geometry("DUMMY1") == "1280x720+0+1536"; }))
        << x_.geometry("DUMMY1");
    ASSERT_TRUE(shows("Something is wrong"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-xorg-unkept"));

    ::kill(app_.pid(), SIGKILL);
    app_.stop();
    // Nothing of the program is left to restore it: the watch does, at the deadline.
    const auto limit = applied + std::chrono::seconds(15) + std::chrono::seconds(1);
    while (x_.geometry("DUMMY1") != "1280x720+2048+0" && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+2048+0");
    EXPECT_GT(std::chrono::steady_clock::now() - applied, std::chrono::seconds(14));
    EXPECT_FALSE(std::filesystem::exists(app_.home() / "state" / "mirn" / "display-restore.json"));
}

TEST_F(DisplaysOnTheSystem, EndingSettingsInsideTheKeepWindowPutsTheLayoutBackAtOnce) {
    start_x();
    launch({"MIRN_DEVICE_STATE=", "DISPLAY=" + x_.display()});
    ASSERT_TRUE(shows("DUMMY1"));
    json done = run(kServerOutput + "DUMMY1", "position", R"({"choice":"Below of DUMMY0"})");
    ASSERT_EQ(done["state"], "completed") << done;
    ASSERT_EQ(run(kDisplaysOnX, "apply")["state"], "completed");
    ASSERT_TRUE(testing::becomes([&] { return x_.geometry("DUMMY1") == "1280x720+0+1536"; }));
    const auto ending = std::chrono::steady_clock::now();
    app_.stop();
    EXPECT_EQ(x_.geometry("DUMMY1"), "1280x720+2048+0");
    EXPECT_LT(std::chrono::steady_clock::now() - ending, std::chrono::seconds(10));
    EXPECT_FALSE(std::filesystem::exists(app_.home() / "state" / "mirn" / "display-restore.json"));
}

// A person's own mode line, of a size and rate the server already had, is the output's mode:
// the page shows it, and putting the layout back returns the output to it.
TEST_F(DisplaysOnTheSystem, AnOutputOnAnAddedModeComesBackToItWhole) {
    start_x();
    ASSERT_TRUE(x_.add_mode(
        "DUMMY0", "1280x720_60.00",
        {"74.50", "1280", "1344", "1472", "1664", "720", "723", "728", "748", "-hsync", "+vsync"}));
    ASSERT_TRUE(x_.xrandr({"--output", "DUMMY0", "--mode", "1280x720_60.00", "--output", "DUMMY1",
                           "--pos", "1280x0"}));
    launch({"MIRN_DEVICE_STATE=", "DISPLAY=" + x_.display()});
    ASSERT_TRUE(shows("1280 × 720 @ 59.855 Hz"));
    EXPECT_EQ(testing::accessibility(app_).dump().find("Preferred"), std::string::npos);
    json done = run(kServerOutput + "DUMMY0", "mode", R"({"choice":"2048 × 1536 @ 60 Hz"})");
    ASSERT_EQ(done["state"], "completed") << done;
    ASSERT_EQ(run(kDisplaysOnX, "apply")["state"], "completed");
    ASSERT_TRUE(testing::becomes([&] { return x_.geometry("DUMMY0") == "2048x1536+0+0"; }))
        << x_.geometry("DUMMY0");
    done = testing::finished(app_, testing::activate(app_, "settings.display.revert", "click", ""));
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Display changes reverted.");
    EXPECT_TRUE(testing::becomes([&] { return x_.geometry("DUMMY0") == "1280x720+0+0"; }))
        << x_.geometry("DUMMY0");
    EXPECT_TRUE(shows("No unapplied display changes."));
    EXPECT_EQ(testing::accessibility(app_).dump().find("Preferred"), std::string::npos);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-xorg-added-mode"));
}

// Night Light is the desktop compositor's to apply: the program saves it and leaves the
// server's colours alone, so nothing stays warm after a crash or warms twice on the next start.
TEST_F(DisplaysOnTheSystem, NightLightIsSavedAndLeavesTheServersColoursAlone) {
    start_x();
    launch({"MIRN_DEVICE_STATE=", "DISPLAY=" + x_.display()});
    ASSERT_TRUE(shows("DUMMY1"));
    const std::string neutral = gamma("DUMMY0");
    ASSERT_FALSE(neutral.empty());
    json done = run(kDisplaysOnX, "night_light", R"({"value":true})");
    EXPECT_EQ(done["state"], "completed") << done;
    done = run(kDisplaysOnX, "night_light_temperature", R"({"choice":"Very warm · 2800 K"})");
    EXPECT_EQ(done["state"], "completed") << done;
    const json saved = testing::settings_document(app_)["display"];
    EXPECT_EQ(saved["night_light"], true) << saved;
    EXPECT_EQ(saved["night_light_temperature"], 2800) << saved;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(gamma("DUMMY0"), neutral);
    EXPECT_EQ(gamma("DUMMY1"), neutral);

    ::kill(app_.pid(), SIGKILL);
    app_.stop();
    launch({"MIRN_DEVICE_STATE=", "DISPLAY=" + x_.display()});
    ASSERT_TRUE(shows("DUMMY1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(gamma("DUMMY0"), neutral);
}

// A saved Night Light costs no other display change: without an X server the scale is saved
// and said so.
TEST_F(DisplaysOnTheSystem, WithNightLightSavedOnAScaleChangeWithoutXIsSaved) {
    testing::write_text(app_.home() / "config" / "mirn" / "settings.json",
                        R"({"version": 1,
                            "display": {"auto_brightness": false, "night_light": true,
                                        "night_light_temperature": 2800, "scale": 1.0}})");
    launch({"MIRN_DEVICE_STATE=", "DISPLAY="});
    const json done = run(kDisplaysOnX, "scale", R"({"choice":"125%"})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Display scale set to 125%.");
    EXPECT_EQ(testing::settings_document(app_)["display"]["scale"], 1.25);
    EXPECT_EQ(testing::accessibility(app_).dump().find("Night Light could not"), std::string::npos);
}

TEST_F(DisplaysOnTheSystem, WithoutAnXServerThePageSaysChangesAreNotAvailable) {
    launch({"MIRN_DEVICE_STATE=", "DISPLAY="});
    EXPECT_TRUE(
        shows("Display changes are not available in this session: it has no X server, "
              "and its compositor offers no display interface this program speaks."))
        << testing::accessibility(app_).dump();
    const std::string tree = testing::accessibility(app_).dump();
    EXPECT_EQ(tree.find("Built-in display"), std::string::npos);
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-no-x"));
}

}  // namespace
}  // namespace settings
