// What every pane stands on, on the real program: pressing what a person presses through
// Activate, and setting actions landing in the application's document.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sdbus-c++/sdbus-c++.h>
#include <chrono>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using testing::find_node;

using nlohmann::json;

// The snapshot once `done` accepts it: what a press changes shows after the window's next sync,
// a turn after the press was served.
template <class Done>
json snapshot_once(testing::RunningApp& app, const Done& done) {
    json snapshot;
    for (int attempt = 0; attempt < 200; ++attempt) {
        snapshot = snapshot_of(app);
        if (done(snapshot)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return snapshot;
}

// Waits until the document's heads have stayed the same for a few turns: the panes seed their
// entries in the turns after the window first serves automation.
void wait_for_settled_document(testing::RunningApp& app) {
    json heads = snapshot_of(app)["effective_document_heads"];
    for (int attempt = 0, unchanged = 0; attempt < 100 && unchanged < 4; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        json now = snapshot_of(app)["effective_document_heads"];
        unchanged = now == heads ? unchanged + 1 : 0;
        heads = std::move(now);
    }
}

class Foundation : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(app_.launch()) << app_.error(); }
    json accessibility() { return testing::accessibility(app_); }

    testing::RunningApp app_;
};

TEST_F(Foundation, ClickingASidebarRowSelectsItsSection) {
    const auto row = find_node(accessibility(), [](const json& node) {
        return node["role"] == "list_item" && node["label"] == "Bluetooth";
    });
    ASSERT_TRUE(row) << accessibility().dump();
    const json pressed = json::parse(app_.activate(row->at("id"), "click"));
    EXPECT_EQ(pressed["state"], "completed") << pressed;
    const json shown = snapshot_once(
        app_, [](const json& s) { return s["selected_category"] == "bluetooth"; });
    EXPECT_EQ(shown["selected_category"], "bluetooth");

    const json refused = json::parse(app_.activate(row->at("id"), "increment"));
    EXPECT_EQ(refused["state"], "failed");
    EXPECT_EQ(refused["code"], "activation_failed");
    const json nothing = json::parse(app_.activate("settings.no-such-node", "click"));
    EXPECT_EQ(nothing["message"], "no shown element has the id \"settings.no-such-node\"");
}

TEST_F(Foundation, SettingTheSearchFieldFiltersTheSidebarByTitlesAndKeywords) {
    struct Case {
        std::string text;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"wifi", {"network"}},  // a keyword of Network
        {"bluetooth", {"bluetooth"}},
        {"blue", {"bluetooth", "displays"}},  // Displays knows "blue light"
        {"nothing matches this", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const json typed = json::parse(app_.activate("settings.search", "set-value", c.text));
        ASSERT_EQ(typed["state"], "completed") << typed;
        const json snapshot = snapshot_once(
            app_, [&](const json& s) { return s["synchronized_search_query"] == c.text; });
        EXPECT_EQ(snapshot["rendered_category_ids"], json(c.shown)) << snapshot;
    }
}

// A pasted page of text, set as a caller would: searched whole, echoed shortened; the window
// stays as it was and keeps answering.
using HostileInputEndToEnd = Foundation;

TEST_F(HostileInputEndToEnd, ALongSearchTextIsSearchedWholeAndShownShortened) {
    const std::string text(100'000, 'q');
    const json typed = json::parse(app_.activate("settings.search", "set-value", text));
    ASSERT_EQ(typed["state"], "completed") << typed.dump().substr(0, 300);
    const json snapshot = snapshot_once(
        app_, [&](const json& s) { return s["synchronized_search_query"] == text; });
    EXPECT_EQ(snapshot["synchronized_search_query"], text) << "the whole text is kept";
    EXPECT_EQ(snapshot["rendered_category_ids"], json::array());
    const std::string hint = "No settings match \u201C" + std::string(63, 'q') + "\u2026\u201D";
    EXPECT_TRUE(testing::shows_soon(app_, hint));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-long-search-text").has_value());
}

TEST_F(Foundation, ASettingActionChangesTheApplicationDocument) {
    wait_for_settled_document(app_);
    const json before = snapshot_of(app_);
    const json done = json::parse(app_.dispatch(
        "settings.action",
        R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Light"}}})"));
    ASSERT_EQ(done["state"], "completed") << done;
    const json after = snapshot_of(app_);
    EXPECT_EQ(after["document_actor"], before["document_actor"]);
    EXPECT_NE(after["effective_document_heads"], before["effective_document_heads"]);

    // The same value again changes nothing; a refused one neither.
    const json heads = after["effective_document_heads"];
    ASSERT_EQ(json::parse(app_.dispatch(
                  "settings.action",
                  R"({"SetSetting":{"key":"appearance.theme","value":{"Text":"Light"}}})"))["state"],
              "completed");
    const json refused = json::parse(app_.dispatch(
        "settings.action", R"({"SetSetting":{"key":"appearance.theme","value":{"Bool":true}}})"));
    EXPECT_EQ(refused["message"],
              "settings target is stale, unknown, or has an invalid value: appearance.theme");
    EXPECT_EQ(snapshot_of(app_)["effective_document_heads"], heads);
}

}  // namespace
}  // namespace settings
