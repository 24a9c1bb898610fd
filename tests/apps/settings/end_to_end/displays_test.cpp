// The Displays section on the real program: its catalogue, brightness reaching the device, a
// layout staged, applied, kept or restored, and a display unplugged while the page is shown.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/device_document.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using testing::ids_of;

using json = nlohmann::json;

constexpr const char* kDisplaysSection = "settings.section:displays";
const std::string kOutputItem = "settings.display-output:";

class DisplaysEndToEnd : public ::testing::Test {
  protected:
    // The outputs are items of the section once the displays are first read, on a worker
    // after the start: a test acts on them from then on, as a caller that looked them up would.
    void SetUp() override {
        // Launch failure stops the test here and prints the program's own error text.
        ASSERT_TRUE(app_.launch()) << app_.error();
        // Blocks until the displays section lists its items, so every test starts with both
        // outputs already read and addressable by id.
        ASSERT_TRUE(testing::resource_with_items(app_, kDisplaysSection).is_object());
    }

    json run(const std::string& resource, const std::string& action,
             const std::string& args = "{}") {
        // Invoking only starts the action; `finished` waits for its final outcome, so callers
        // always see a settled state such as completed or failed.
        return finished(testing::invoke(app_, resource, action, args));
    }

    json finished(json outcome) { return testing::finished(app_, std::move(outcome)); }

    json device() { return testing::device_document(app_); }

    // Changes the device document as another program would: a whole new file in its place,
    // written under the document's lock.
    void change_device(const std::function<void(json&)>& change) {
        (void)app_.call("Resource", kDisplaysSection);  // the device is seeded at its first use
        // ASSERT_NO_FATAL_FAILURE surfaces a failed write as a failure of the calling test instead
        // of letting it pass silently.
        ASSERT_NO_FATAL_FAILURE(testing::change_device_document(app_, change));
    }

    json accessibility() { return testing::accessibility(app_); }

    // Whether the page shows the text within a few seconds (it follows at its next turns).
    bool shows(const std::string& text) {
        // Polls every 20 ms for up to five seconds; the do-while checks at least once even if the
        // deadline has already passed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            // The text is searched in its JSON-quoted form, so it must match a whole string value
            // in the accessibility tree, not just part of a longer label.
            if (accessibility().dump().find(json(text).dump()) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    testing::RunningApp app_;
};

TEST_F(DisplaysEndToEnd, TheCatalogueListsSectionActionsOutputsAndTheTransaction) {
    const json section = testing::resource_with_items(app_, kDisplaysSection);
    ASSERT_TRUE(section.is_object()) << section;
    EXPECT_EQ(ids_of(section["actions"]),
              (std::vector<std::string>{"open", "auto_brightness", "night_light",
                                        "night_light_temperature", "brightness", "scale", "apply",
                                        "confirm", "revert", "discard"}));
    // Exactly two outputs are expected, the built-in eDP-1 first and DP-2 second, which the
    // indices below rely on.
    ASSERT_EQ(section["children"].size(), 2U) << section["children"];
    const std::vector<std::string> per_output = {"enabled", "scale",        "position",  "mirror",
                                                 "primary", "mode",         "transform", "hdr",
                                                 "vrr",     "color-profile"};
    EXPECT_EQ(section["children"][0]["id"], kOutputItem + "eDP-1");
    EXPECT_EQ(section["children"][1]["id"], kOutputItem + "DP-2");
    EXPECT_EQ(section["children"][1]["label"], "DELL U2720Q");
    // The item is also reachable on its own by id, not only as a child of the section.
    const json item = json::parse(app_.call("Resource", kOutputItem + "DP-2"));
    EXPECT_EQ(item["id"], kOutputItem + "DP-2") << item;
    // Every output offers the same ten actions in the same order, so an action can be found by its
    // index.
    for (const json& item : section["children"]) EXPECT_EQ(ids_of(item["actions"]), per_output);
    // Index 2 is "position" by the order checked above; its choices place DP-2 relative to the
    // built-in display.
    const json& position = section["children"][1]["actions"][2];
    EXPECT_EQ(position["input"]["properties"]["choice"]["enum"],
              json({"Automatic", "Left of Built-in display", "Right of Built-in display",
                    "Above of Built-in display", "Below of Built-in display"}));
}

TEST_F(DisplaysEndToEnd, BrightnessAndTheTransactionRefusalsAnswer) {
    // With nothing staged, both apply and confirm must refuse, each with its own message.
    json done = run(kDisplaysSection, "apply");
    EXPECT_EQ(done["state"], "failed") << done;
    EXPECT_EQ(done["message"], "There are no staged display changes to apply.");
    done = run(kDisplaysSection, "confirm");
    EXPECT_EQ(done["state"], "failed") << done;
    EXPECT_EQ(done["message"], "There is no display transaction to keep.");

    done = run(kDisplaysSection, "brightness", R"({"value":0.4})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Brightness set to 40%.");
    // A value of 0.4 reaches the device as 0.4 and is reported as 40%.
    EXPECT_NEAR(device()["display"]["outputs"][0]["brightness"].get<double>(), 0.4, 1e-6);
    // The same value again changes nothing and is answered.
    done = run(kDisplaysSection, "brightness", R"({"value":0.4})");
    EXPECT_EQ(done["output"], "Brightness set to 40%.") << done;
}

TEST_F(DisplaysEndToEnd, ALayoutIsStagedAppliedAndKept) {
    // Two rounds alternate left and right, so the second round stages a real change away from the
    // layout the first round kept.
    for (int round = 0; round < 2; ++round) {
        const std::string label =
            round == 0 ? "Left of Built-in display" : "Right of Built-in display";
        json done = run(kOutputItem + "DP-2", "position", json({{"choice", label}}).dump());
        EXPECT_EQ(done["state"], "completed") << done;
        EXPECT_EQ(done["output"],
                  "Display change staged. Apply it to preview the new configuration.");
        // Staging leaves the device untouched: round 0 still reads the starting x of 1440, and
        // round 1 reads -2560, kept from round 0.
        EXPECT_EQ(device()["display"]["config"]["DP-2"]["position"]["x"],
                  round == 0 ? 1440 : -2560);
        EXPECT_TRUE(shows("Test staged layout"));
        if (round == 0) {
            EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-staged"));
        }

        done = run(kDisplaysSection, "apply");
        EXPECT_EQ(done["state"], "completed") << done;
        EXPECT_EQ(done["output"],
                  "Display configuration applied. Keep it within 15 seconds or it will be "
                  "restored.");
        // Only apply writes the device: left gives x = -2560 and right gives x = 1440.
        EXPECT_EQ(device()["display"]["config"]["DP-2"]["position"]["x"],
                  round == 0 ? -2560 : 1440);
        EXPECT_TRUE(shows("Everything looks correct"));
        if (round == 0) {
            EXPECT_TRUE(testing::save_frame(app_, "settings-window-displays-keep"));
            done = run(kDisplaysSection, "confirm");
        } else {
            // The second round keeps the change with the page's own keep button instead of the
            // section action, so both paths are checked.
            done = finished(testing::activate(app_, "settings.display.keep", "click", ""));
        }
        EXPECT_EQ(done["state"], "completed") << done;
        EXPECT_EQ(done["output"], "Display changes kept.");
        // The device reports phase 4 after a keep; the restore in the next test ends in phase 5
        // instead.
        EXPECT_EQ(device()["display"]["transaction"]["phase"], 4);
        EXPECT_TRUE(shows("No unapplied display changes."));
    }
}

TEST_F(DisplaysEndToEnd, AnUnkeptChangeIsRestoredWhileAnotherSectionIsShown) {
    // A 400 ms keep window lets the restore happen well inside the five-second wait below.
    change_device([](json& doc) { doc["display"]["confirm_timeout_ms"] = 400; });
    json done = run(kOutputItem + "DP-2", "position", R"({"choice":"Below of Built-in display"})");
    ASSERT_EQ(done["state"], "completed") << done;
    done = run(kDisplaysSection, "apply");
    ASSERT_EQ(done["state"], "completed") << done;
    // "Below" sets y to 900; the restore must bring it back.
    EXPECT_EQ(device()["display"]["config"]["DP-2"]["position"]["y"], 900);
    // Switching to Sound checks that the countdown still restores the layout when the Displays
    // page is no longer shown.
    ASSERT_EQ(run("settings.section:sound", "open")["state"], "completed");

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls the device until the phase reaches 5 or five seconds pass.
    while (device()["display"]["transaction"]["phase"] != 5 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(device()["display"]["transaction"]["phase"], 5);
    // The restored position is the starting one, x = 1440 and y = 0.
    EXPECT_EQ(device()["display"]["config"]["DP-2"]["position"], json({{"x", 1440}, {"y", 0}}));
}

TEST_F(DisplaysEndToEnd, UnpluggingTheSecondDisplayLeavesOneAndTheAppRunning) {
    ASSERT_EQ(run(kDisplaysSection, "open")["state"], "completed");
    ASSERT_TRUE(shows("DELL U2720Q"));
    change_device([](json& doc) {
        json& outputs = doc["display"]["outputs"];
        // Removes the second entry of the outputs together with DP-2's layout, as if that display
        // were unplugged.
        outputs.erase(1);
        doc["display"]["config"].erase("DP-2");
    });
    EXPECT_TRUE(shows("Connect a second display to extend or mirror your screen."));
    // A snapshot still answers, so the app survived the unplug.
    EXPECT_TRUE(app_.snapshot().has_value());
    // The catalogue lists the displays as last read, which follows the change in a moment.
    const json section = testing::resource_when(app_, kDisplaysSection, [](const json& resource) {
        return resource.is_object() && resource.value("children", json::array()).size() == 1;
    });
    ASSERT_EQ(section["children"].size(), 1U) << section["children"];
    EXPECT_EQ(section["children"][0]["id"], kOutputItem + "eDP-1");
    // Automation no longer finds the output; an operation that still names it is refused.
    json done = run(kOutputItem + "DP-2", "enabled", R"({"value":false})");
    EXPECT_EQ(done["code"], "unknown_resource") << done;
    // An operation that names the connector directly still reaches the program and fails there
    // with its own message.
    done = finished(
        testing::start_operation(app_, "settings.display-operation", testing::kEffect,
                                 R"({"SetEnabled":{"connector":"DP-2","enabled":false}})"));
    EXPECT_EQ(done["state"], "failed") << done;
    EXPECT_EQ(done["message"], "display output is no longer available");
}

}  // namespace
}  // namespace settings
