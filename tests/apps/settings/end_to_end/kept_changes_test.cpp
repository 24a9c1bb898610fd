// Changes that must never vanish or be undone, on the real program: a page opened again after
// the device changed elsewhere, a setting for a section that is not shown, a preferences document
// with a fault inside one section, and two programs changing one home's preferences.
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

namespace fs = std::filesystem;
using nlohmann::json;
using testing::RunningApp;

// Starts `action` on `resource` and waits for its final answer through `testing::finished`. Every
// caller here checks `state` for "completed".
json invoke_to_end(RunningApp& app, const std::string& resource, const std::string& action,
                   const std::string& args = "{}") {
    return testing::finished(app, testing::invoke(app, resource, action, args));
}

// Path of the stored preferences under the program's home. The duplicated-member test writes it
// before launch so that the program starts from that exact text, then reads it back to see what
// the program wrote.
fs::path kept_settings_file(const RunningApp& app) {
    return app.home() / "config" / "mirn" / "settings.json";
}


// Polls the accessibility tree every 5 ms for a node with `id`. Returns false only after 10 s pass
// without one.
bool shows_node_soon(RunningApp& app, const std::string& id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (testing::node_with_id(testing::accessibility(app), id).is_null()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Whether `holds` stays true of the device for the next half second.
bool device_keeps_for_a_while(const RunningApp& app,
                              const std::function<bool(const json&)>& holds) {
    // The do-while samples the device at least once, then about every 10 ms until 500 ms pass. A
    // single sample where `holds` is false ends the wait with false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    do {
        if (!holds(testing::device_document(app))) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return true;
}

// The network page is left for Bluetooth before the device changes, so the second open starts from
// stale values. Passing means the page shows the new state and never writes its old values back
// over the device.
TEST(KeptChangesEndToEnd, NetworkOpenedAgainKeepsWhatChangedOnTheDeviceElsewhere) {
    RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();
    ASSERT_EQ(invoke_to_end(app, "settings.section:network", "open")["state"], "completed");
    ASSERT_TRUE(shows_node_soon(app, "settings.network.refresh"));
    ASSERT_EQ(invoke_to_end(app, "settings.section:bluetooth", "open")["state"], "completed");

    // `ASSERT_NO_FATAL_FAILURE` stops the test if an assertion inside the helper fails, instead of
    // going on with an unchanged device.
    ASSERT_NO_FATAL_FAILURE(testing::change_device_document(app, [](json& d) {
        d["network"]["wifi_enabled"] = false;
        d["network"]["hotspot"]["active"] = true;
        d["network"]["vpn"][0]["active"] = true;
    }));
    ASSERT_EQ(invoke_to_end(app, "settings.section:network", "open")["state"], "completed");
    ASSERT_TRUE(shows_node_soon(app, "settings.network.refresh"));
    EXPECT_TRUE(testing::shows_soon(app, "Wi-Fi is off"));
    // All three changed values must hold for the whole half second. On failure, only the network
    // part of the device document is printed.
    EXPECT_TRUE(device_keeps_for_a_while(app, [](const json& d) {
        return d["network"]["wifi_enabled"] == false && d["network"]["hotspot"]["active"] == true &&
               d["network"]["vpn"][0]["active"] == true;
    })) << testing::device_document(app)["network"].dump();
    EXPECT_TRUE(testing::save_frame(app, "settings-window-network-opened-again"));
}

// A completed answer means saved: the section is never opened, and the program ends at once.
TEST(KeptChangesEndToEnd, ASettingForASectionThatIsNotShownIsSavedBeforeTheAnswer) {
    RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();
    // Each entry is a resource, an action and its JSON arguments, sent to a section that was never
    // opened.
    const struct {
        const char* resource;
        const char* action;
        const char* args;
    } settings_to_save[] = {
        {"settings.section:appearance", "theme", R"({"choice":"Nord"})"},
        {"settings.section:region_formats", "currency", R"({"choice":"EUR"})"},
        {"settings.section:accessibility", "sticky-keys", R"({"value":true})"},
    };
    for (const auto& s : settings_to_save) {
        const json answer = invoke_to_end(app, s.resource, s.action, s.args);
        EXPECT_EQ(answer["state"], "completed") << s.action << answer;
    }
    // The document is read before `stop()`, so the checks see what was stored when "completed" was
    // answered, not what shutdown might write.
    const json stored = testing::settings_document(app);
    app.stop();
    EXPECT_EQ(stored["appearance"]["theme"], "Nord") << stored;
    EXPECT_EQ(stored["locale"]["currency"], "EUR") << stored;
    EXPECT_EQ(stored["accessibility"]["sticky_keys"], true) << stored;

    // The second launch must show the saved theme, so the value is read back on start as well as
    // written.
    ASSERT_TRUE(app.launch()) << app.error();
    ASSERT_EQ(invoke_to_end(app, "settings.section:appearance", "open")["state"], "completed");
    EXPECT_TRUE(testing::shows_soon(app, "Nord"));
}

// A notification rule naming "banners" twice costs the notifications section alone: the theme
// and Night Light keep their values, and a change elsewhere leaves the file in place.
TEST(KeptChangesEndToEnd, ADuplicatedMemberInOneSectionCostsThatSectionAlone) {
    RunningApp app;
    // `faulty` is a JSON object that repeats the "banners" key. The test later searches the file
    // for this exact text, so any rewrite of that section, even a reformatting, fails the test.
    const std::string faulty =
        R"({"do_not_disturb": true, "per_app": {"org.mail": {"banners": true, "banners": false}}})";
    testing::write_text(kept_settings_file(app),
                        R"({"version": 1,
                            "appearance": {"theme": "Nord", "high_contrast": false,
                                           "reduce_motion": false, "text_scale": 1.0,
                                           "ui_scale": 1.0},
                            "display": {"auto_brightness": false, "night_light": true,
                                        "night_light_temperature": 2800, "scale": 1.0},
                            "notifications": )" +
                            faulty + "}");
    ASSERT_TRUE(app.launch()) << app.error();
    ASSERT_EQ(invoke_to_end(app, "settings.section:appearance", "open")["state"], "completed");
    EXPECT_TRUE(testing::shows_soon(app, "Nord"));

    // A change to an unrelated section forces the program to write the file while the
    // notifications section is still unreadable.
    EXPECT_EQ(invoke_to_end(app, "settings.section:accessibility", "sticky-keys",
                            R"({"value":true})")["state"],
              "completed");
    const std::string text = testing::read_text(kept_settings_file(app));
    EXPECT_NE(text.find(faulty), std::string::npos) << text;
    // These searches rely on the writer's spacing: key, colon, one space, value.
    EXPECT_NE(text.find("\"sticky_keys\": true"), std::string::npos) << text;
    EXPECT_NE(text.find("\"theme\": \"Nord\""), std::string::npos) << text;
    // A file name containing ".unreadable-" would mean the document was moved aside rather than
    // kept in place.
    for (const auto& entry : fs::directory_iterator(kept_settings_file(app).parent_path())) {
        EXPECT_FALSE(entry.path().filename().string().find(".unreadable-") != std::string::npos)
            << "moved aside: " << entry.path();
    }
}

// Two programs on one home, each on its own bus: one changes the blank timeout, the other the
// lock timeout, turn about; every acknowledged value is the stored one afterwards.
TEST(KeptChangesEndToEnd, TwoProgramsOnOneHomeKeepEachOthersPowerChanges) {
    RunningApp first;
    ASSERT_TRUE(first.launch()) << first.error();
    RunningApp second;
    // The second program gets the first one's home, its config, state and data folders, and its
    // device document through these variables. Both programs therefore share one settings file.
    const fs::path home = first.home();
    ASSERT_TRUE(second.launch(
        std::chrono::seconds(20),
        {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
         "XDG_STATE_HOME=" + (home / "state").string(), "XDG_DATA_HOME=" + (home / "data").string(),
         "MIRN_DEVICE_STATE=" + (home / "state" / "device.json").string()}))
        << second.error();

    // Each visible label is paired with the minutes stored for it; "Never" is stored as 0.
    const std::vector<std::pair<std::string, int>> values = {
        {"1 minute", 1}, {"5 minutes", 5}, {"15 minutes", 15}, {"Never", 0}, {"30 minutes", 30}};
    for (std::size_t round = 0; round < values.size(); ++round) {
        const auto& [blank_label, blank] = values[round];
        // The lock value walks the list backwards. Round 0 sets blank 1 and lock 30, round 2 sets
        // both to 15, and round 3 sets blank 0 and lock 5. Both values change in every round
        // except round 2, where both are 15.
        const auto& [lock_label, lock] = values[values.size() - 1 - round];
        const json blanked = invoke_to_end(first, "settings.section:power", "blank-after",
                                           json{{"choice", blank_label}}.dump());
        ASSERT_EQ(blanked["state"], "completed") << blanked;
        const json locked = invoke_to_end(second, "settings.section:power", "lock-after",
                                          json{{"choice", lock_label}}.dump());
        ASSERT_EQ(locked["state"], "completed") << locked;
        // The document is read through the first program. The second program's lock change must be
        // visible there, and the first program's blank value must survive the second program's
        // write.
        const json power = testing::settings_document(first)["power"];
        EXPECT_EQ(power["blank_minutes"], blank) << "round " << round << ": " << power;
        EXPECT_EQ(power["lock_minutes"], lock) << "round " << round << ": " << power;
    }
}

}  // namespace
}  // namespace settings
