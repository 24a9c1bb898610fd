/*
 * Drives the Time & Date pane through a PaneFixture over a simulated device document, with the
 * zone files it reads pointed into the test's home or its fixtures. Each test edits the device's
 * "time" object with set_device_time, then calls show(). show() rebuilds the pane from files_ and
 * settles, so the device read has finished; pane_ follows the newest build. Checks read the built
 * page by node id or by the value after a label. Controls are pressed through the fixture's
 * activate, whose Pending outcomes end only after settle() and poll().
 */
#include "panes/time_date/time_date_pane.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panes/time_date/time_date_catalogue.hpp"
#include "preferences/preferences.hpp"
#include "sim_device/device_state.hpp"
#include "ui/controls/dropdown.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"

namespace settings::testing {
namespace {

namespace fs = std::filesystem;
using mirn::ui::host::OutcomeState;
using panes::time_date::TimeDatePane;
using panes::time_date::ZoneFiles;

// The fixture zone tables live in zoneinfo_1970 under this folder.
const fs::path kFixtures = fs::path(MIRN_TEST_FIXTURES) / "runtime/device/os_actions";

class TimeDatePaneTest : public ::testing::Test {
  protected:
    TimeDatePaneTest()
        : fixture_(
              [this](const PaneInputs&) {
                  // The factory runs on each rebuild and builds from files_ as they are at that
                  // moment, so a test may change files_ before show(). pane_ keeps a raw pointer
                  // to the pane whose unique_ptr goes to the fixture.
                  auto pane = std::make_unique<TimeDatePane>(files_);
                  pane_ = pane.get();
                  return pane;
              },
              Section::TimeDate) {
        // Nothing of the machine's own zone setting: each test says where the zone comes from.
        files_ = {fixture_.home().root() / "no-timezone", fixture_.home().root() / "no-localtime",
                  kFixtures / "zoneinfo_1970"};
    }

    // Only the document's "time" object is handed to the edit. The update's callback returns true,
    // and a failed update fails the test through the assertion.
    void set_device_time(const std::function<void(mirn::sim_device::Json&)>& edit) {
        ASSERT_TRUE(mirn::sim_device::update([&](mirn::sim_device::Json& doc) {
            edit(doc["time"]);
            return true;
        }));
    }
    // The pane as built for the current device and files.
    void show() {
        fixture_.rebuild_pane();
        fixture_.settle();
        ASSERT_TRUE(pane_->state().has_value());
    }
    // value_after gives nothing when the label is not on the page, so a missing row compares
    // unequal to any text.
    std::optional<std::string> value(std::string_view label) {
        return value_after(fixture_.pane(), label);
    }
    bool has_text(std::string_view text) {
        for (const std::string& shown : page_texts(fixture_.pane())) {
            if (shown == text) return true;
        }
        return false;
    }

    // files_ is set in the constructor body, after fixture_ is built, because its paths come from
    // the fixture's home.
    ZoneFiles files_;
    TimeDatePane* pane_ = nullptr;
    PaneFixture fixture_;
};

TEST_F(TimeDatePaneTest, ThePageShowsTheDeviceAndTheZonesTzdataPlaces) {
    set_device_time([](mirn::sim_device::Json& time) {
        time["timezone"] = "Asia/Tokyo";
        time["ntp"] = true;
        time["synchronized"] = true;
        time["ntp_server"] = "time.example.org";
    });
    show();
    const panes::time_date::TimeDateState& state = *pane_->state();
    EXPECT_EQ(state.zone, "Asia/Tokyo");
    // The zone list holds four names while the table holds three entries; the map hint is built
    // from that table size.
    EXPECT_EQ(state.zones, (std::vector<std::string>{"America/Argentina/Buenos_Aires", "Asia/Tokyo",
                                                     "Europe/Brussels", "UTC"}));
    EXPECT_EQ(state.table.size(), 3U);

    const auto map = node_with_id(fixture_.pane(), "time.timezone-map");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->value, "Asia/Tokyo");
    EXPECT_TRUE(map->enabled);
    EXPECT_EQ(node_with_id(fixture_.pane(), "time.timezone")->value, "Asia/Tokyo");
    EXPECT_EQ(node_with_id(fixture_.pane(), "time.auto")->checked, true);
    EXPECT_TRUE(has_text(panes::time_date::map_hint(3)));
    // With NTP on and synchronized true, the page reports the state as Synchronized and names the
    // reported server as the source.
    EXPECT_EQ(value("Synchronization"), "Synchronized");
    EXPECT_EQ(value("Source"), "time.example.org");
    EXPECT_EQ(value("Clock format"), "24-hour");
    // The clock values are live, so the test checks only that they are filled.
    EXPECT_NE(value("Current time"), "—");
    EXPECT_NE(value("Current date"), "—");
    fixture_.save_frame("time_date_pane");
}

TEST_F(TimeDatePaneTest, WhatTheTimeServiceLeavesOutHasItsOwnTexts) {
    struct Case {
        const char* name;
        std::function<void(mirn::sim_device::Json&)> edit;
        bool automatic;
        // Whether the switch is offered and shows a state: not while NTP's state is nobody's
        // answer.
        bool switch_offered;
        const char* synchronization;
    };
    const Case cases[] = {
        {"nothing reported",
         [](mirn::sim_device::Json& t) {
             t.erase("ntp");
             t.erase("synchronized");
             t.erase("ntp_server");
         },
         true, false, "Not reported by the time service"},
        {"automatic time off",
         [](mirn::sim_device::Json& t) {
             t["ntp"] = false;
             t["synchronized"] = false;
         },
         false, true, "Automatic time is disabled"},
        {"still synchronising",
         [](mirn::sim_device::Json& t) {
             t["ntp"] = true;
             t["synchronized"] = false;
         },
         true, true, "Waiting for synchronization"},
    };
    // The edits build on one another in the same document. The first case erases the server and
    // nothing sets it again, so the Source row checked after the loop stays unreported.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_device_time(c.edit);
        show();
        // With nothing reported, the state still reads automatic as true, while the switch is
        // disabled and shows no state.
        EXPECT_EQ(pane_->state()->automatic, c.automatic);
        // A switch nobody read claims neither on nor off.
        EXPECT_EQ(node_with_id(fixture_.pane(), "time.auto")->checked,
                  c.switch_offered ? std::optional<bool>(c.automatic) : std::nullopt);
        EXPECT_EQ(node_with_id(fixture_.pane(), "time.auto")->enabled, c.switch_offered);
        EXPECT_EQ(value("Synchronization"), c.synchronization);
    }
    EXPECT_EQ(value("Source"), "Not reported by the active NTP provider");
}

// A time service that cannot be read is said on the page; the rest shows the machine's files.
TEST_F(TimeDatePaneTest, ATimeServiceThatCannotBeReadIsSaid) {
    // "ntp" holds a string rather than a boolean, which makes the service unreadable and sets
    // service_failure.
    set_device_time([](mirn::sim_device::Json& time) { time["ntp"] = "yes"; });
    show();
    ASSERT_TRUE(pane_->state()->service_failure);
    EXPECT_TRUE(has_text(*pane_->state()->service_failure));
    EXPECT_EQ(value("Synchronization"), "Not reported by the time service");
    // Neither the service nor the machine's files named a zone: the selector names none.
    const auto zone = node_with_id(fixture_.pane(), "time.timezone");
    EXPECT_EQ(zone->value, std::nullopt);
    EXPECT_EQ(zone->description, "Not reported");
    // Nothing of the clock can be changed without the service, and automatic time was never
    // read: none of its controls is offered, and its switch claims neither on nor off.
    for (const char* id : {"time.auto", "time.timezone", "time.timezone-map"}) {
        SCOPED_TRACE(id);
        const auto control = node_with_id(fixture_.pane(), id);
        ASSERT_TRUE(control);
        EXPECT_FALSE(control->enabled);
    }
    EXPECT_EQ(node_with_id(fixture_.pane(), "time.auto")->checked, std::nullopt);
    fixture_.save_frame("time_date_pane_without_service");

    // Putting a boolean back ends the failure, and all three controls are offered again on the
    // next show().
    set_device_time([](mirn::sim_device::Json& time) { time["ntp"] = true; });
    show();
    EXPECT_FALSE(pane_->state()->service_failure);
    for (const char* id : {"time.auto", "time.timezone", "time.timezone-map"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(node_with_id(fixture_.pane(), id)->enabled);
    }
}

TEST_F(TimeDatePaneTest, WithoutAnyZoneSettingTheFallbackZoneJoinsTheList) {
    // Neither the service nor the machine's files name a zone, so the state takes Europe/Amsterdam
    // as a fallback. It is placed in sorted order in the list but marked as not known.
    set_device_time([](mirn::sim_device::Json& time) { time.erase("timezone"); });
    show();
    EXPECT_EQ(pane_->state()->zone, "Europe/Amsterdam");
    EXPECT_EQ(pane_->state()->zones,
              (std::vector<std::string>{"America/Argentina/Buenos_Aires", "Asia/Tokyo",
                                        "Europe/Amsterdam", "Europe/Brussels", "UTC"}));
    // Nobody reported that zone: the selector does not name it, nor offer it as a choice to
    // change from.
    EXPECT_EQ(node_with_id(fixture_.pane(), "time.timezone")->value, std::nullopt);
    EXPECT_FALSE(pane_->state()->zone_known);
    EXPECT_FALSE(node_with_id(fixture_.pane(), "time.timezone")->enabled);
    EXPECT_FALSE(node_with_id(fixture_.pane(), "time.timezone-map")->enabled);

    set_device_time([](mirn::sim_device::Json& time) { time["timezone"] = "Asia/Tokyo"; });
    show();
    EXPECT_EQ(node_with_id(fixture_.pane(), "time.timezone")->value, "Asia/Tokyo");
    EXPECT_TRUE(node_with_id(fixture_.pane(), "time.timezone")->enabled);
    EXPECT_TRUE(node_with_id(fixture_.pane(), "time.timezone-map")->enabled);
}

TEST_F(TimeDatePaneTest, WithoutZoneTablesTheMapSaysSoAndTheSelectorStays) {
    // An empty zoneinfo folder leaves no table. The list then holds only the device's own zone,
    // and the map is neither enabled nor focusable, while the selector remains.
    files_.zoneinfo_dir = fixture_.home().root() / "empty-zoneinfo";
    set_device_time([](mirn::sim_device::Json& time) { time["timezone"] = "Europe/Berlin"; });
    show();
    EXPECT_TRUE(pane_->state()->table.empty());
    EXPECT_EQ(pane_->state()->zones, std::vector<std::string>{"Europe/Berlin"});
    EXPECT_TRUE(has_text(panes::time_date::map_hint(0)));
    const auto map = node_with_id(fixture_.pane(), "time.timezone-map");
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->enabled);
    EXPECT_FALSE(map->focusable);
    fixture_.save_frame("time_date_pane_without_tables");
}

TEST_F(TimeDatePaneTest, SwitchingToTheTwentyFourHourClockRebuildsThePage) {
    Locale locale;
    // The locale starts at 12-hour, so the press has something to change.
    locale.time_format = TimeFormat::H12;
    ASSERT_TRUE(save_locale(locale));
    show();
    EXPECT_EQ(value("Clock format"), "12-hour");
    const auto pressed = fixture_.activate("time.h24", "click");
    // The press stays Pending until settle(). poll then reports it Completed, the saved locale has
    // the 24-hour format, and the page is rebuilt from it.
    ASSERT_EQ(pressed.state, OutcomeState::Pending) << pressed.message.value_or("");
    fixture_.settle();
    const auto ended = fixture_.poll(pressed);
    EXPECT_EQ(ended.state, OutcomeState::Completed) << ended.message.value_or("");
    EXPECT_EQ(load_locale().time_format, TimeFormat::H24);
    ASSERT_TRUE(pane_->state());
    EXPECT_EQ(value("Clock format"), "24-hour");
    const std::string time = value("Current time").value_or("");
    // A 12-hour time carries AM or PM, so the absence of any 'M' shows the 24-hour format.
    EXPECT_EQ(time.find('M'), std::string::npos) << time;
    // The status returns to Idle once the change has ended.
    EXPECT_EQ(fixture_.cells().status.get(), OperationStatus(operation_status::Idle{}));
}

TEST_F(TimeDatePaneTest, AZonePickedOnTheMapReachesTheDevice) {
    set_device_time([](mirn::sim_device::Json& time) { time["timezone"] = "Asia/Tokyo"; });
    show();
    // Focused, the map rings the zone the keys act on and names it in the caption.
    ASSERT_EQ(fixture_.activate("time.timezone-map", "focus").state, OutcomeState::Completed);
    // Focus completes at once; the turn lets the page reflect it before the check.
    fixture_.turn();
    EXPECT_EQ(node_with_id(fixture_.pane(), "time.timezone-map")->focused, true);
    fixture_.save_frame("time_date_map_focused");
    // set-value stays Pending until the device is written; afterwards the zone appears, quoted, in
    // the device document.
    const auto picked = fixture_.activate("time.timezone-map", "set-value", "Europe/Brussels");
    ASSERT_EQ(picked.state, OutcomeState::Pending) << picked.message.value_or("");
    fixture_.settle();
    EXPECT_EQ(fixture_.poll(picked).state, OutcomeState::Completed);
    EXPECT_NE(fixture_.home().device_document().find("\"Europe/Brussels\""), std::string::npos);
    EXPECT_EQ(node_with_id(fixture_.pane(), "time.timezone-map")->value, "Europe/Brussels");
}

// A change timedated has not answered yet says so, naming it, and nothing of another program:
// automatic time turned off and on again.
TEST_F(TimeDatePaneTest, AChangeWaitingForTimedatedSaysSo) {
    set_device_time([](mirn::sim_device::Json& time) { time["timezone"] = "Asia/Tokyo"; });
    show();
    struct Press {
        const char* id;
        const char* action;
        const char* value;
    };
    // Two clicks on the same switch turn automatic time off and then on again, each change waiting
    // on its own.
    for (const Press& press : {Press{"time.auto", "click", ""},
                               Press{"time.auto", "click", ""}}) {
        SCOPED_TRACE(press.id);
        const auto pressed = fixture_.activate(press.id, press.action, press.value);
        ASSERT_EQ(pressed.state, OutcomeState::Pending) << pressed.message.value_or("");
        // While a change is Pending, the switch's description says what it waits for; after
        // settling, that text is gone.
        const std::string waits =
            node_with_id(fixture_.pane(), press.id)->description.value_or("");
        EXPECT_NE(waits.find("Not done yet: waiting for timedated"), std::string::npos) << waits;
        EXPECT_EQ(waits.find("another program"), std::string::npos) << waits;
        fixture_.settle();
        EXPECT_EQ(fixture_.poll(pressed).state, OutcomeState::Completed);
        EXPECT_EQ(node_with_id(fixture_.pane(), press.id)->description.value_or("").find(
                      "Not done yet"),
                  std::string::npos);
    }
}

// The zone selector over the installed tzdata: it opens at the device's zone, and typing the
// beginning of a zone moves there; Enter sets it on the device.
TEST_F(TimeDatePaneTest, TheZoneListOpensAtTheZoneAndTypingFindsOne) {
    // The system tzdata holds several hundred zones, so opening at the zone and typing to move are
    // tried on a long, scrolled list.
    files_.zoneinfo_dir = "/usr/share/zoneinfo";
    set_device_time([](mirn::sim_device::Json& time) { time["timezone"] = "Europe/Paris"; });
    show();
    ASSERT_GT(pane_->state()->zones.size(), 300U);
    ASSERT_TRUE(fixture_.driver().grab_focus("time.timezone"));
    ASSERT_EQ(fixture_.activate("time.timezone", "expand").state, OutcomeState::Completed);
    fixture_.turn();
    mirn::ui::controls::Dropdown* zones = nullptr;
    // Walks every widget depth-first and keeps the last Dropdown with that id.
    std::function<void(mirn::toolkit::Widget&)> find = [&](mirn::toolkit::Widget& widget) {
        auto* dropdown = dynamic_cast<mirn::ui::controls::Dropdown*>(&widget);
        if (dropdown != nullptr && dropdown->id() == "time.timezone") zones = dropdown;
        widget.children_mut([&](mirn::toolkit::Widget& child) {
            find(child);
            return mirn::toolkit::Walk::Continue;
        });
    };
    find(fixture_.pane());
    ASSERT_NE(zones, nullptr);
    ASSERT_TRUE(zones->is_open());
    // The rows in view run from first_visible_row for visible_rows rows; at() throws if that range
    // passes the end of the options.
    const auto shown = [&] {
        std::vector<std::string> rows;
        for (std::size_t i = zones->first_visible_row();
             i < zones->first_visible_row() + zones->visible_rows(); ++i) {
            rows.push_back(zones->options().at(i));
        }
        return rows;
    };
    const auto in_view = [&](const std::string& zone) {
        const std::vector<std::string> rows = shown();
        return std::ranges::find(rows, zone) != rows.end();
    };
    // Opening highlights the device's zone and scrolls it into view, and the popup stays between 0
    // and 800 vertically.
    EXPECT_EQ(zones->options().at(zones->highlighted().value()), "Europe/Paris");
    EXPECT_TRUE(in_view("Europe/Paris"));
    const mirn::toolkit::Rect list = zones->popup_rect();
    EXPECT_GE(list.y0, 0.0);
    EXPECT_LE(list.y1, 800.0);
    fixture_.save_frame("time_date_zone_list_open");

    // Each character goes in as its own TextEntered event, so the match builds up as it is typed.
    // After "Asia/Tok", the highlight is on Asia/Tokyo.
    for (const char c : std::string("Asia/Tok")) {
        fixture_.driver().handle_event(mirn::toolkit::TextEntered{std::string(1, c)}, 1.0);
    }
    fixture_.turn();
    EXPECT_EQ(zones->options().at(zones->highlighted().value()), "Asia/Tokyo");
    EXPECT_TRUE(in_view("Asia/Tokyo"));
    fixture_.save_frame("time_date_zone_list_typed");

    // Enter applies the highlighted zone; after settling, it is in the device document and on the
    // selector.
    fixture_.driver().handle_event(mirn::toolkit::KeyPressed{mirn::toolkit::Key::Enter}, 1.0);
    fixture_.settle();
    EXPECT_NE(fixture_.home().device_document().find("\"Asia/Tokyo\""), std::string::npos);
    EXPECT_EQ(node_with_id(fixture_.pane(), "time.timezone")->value, "Asia/Tokyo");
}

TEST_F(TimeDatePaneTest, AZoneTheDeviceDoesNotOfferIsRefusedAndNothingStaysRunning) {
    show();
    // "Mars/Base" is not among the zones the device offers.
    const auto refused =
        fixture_.invoke("settings.section:time_date", "timezone", R"({"choice":"Mars/Base"})");
    fixture_.settle();
    // The refusal may come back at once or as Pending, so both paths are followed to the final
    // outcome.
    const auto ended = refused.state == OutcomeState::Pending ? fixture_.poll(refused) : refused;
    EXPECT_EQ(ended.state, OutcomeState::Failed);
    EXPECT_EQ(ended.message, "time zone is not available on this device");
    // A status back at Idle shows that the refused change left nothing running.
    EXPECT_EQ(fixture_.cells().status.get(), OperationStatus(operation_status::Idle{}));
}

TEST_F(TimeDatePaneTest, TheShownPageWakesAtTheNextMinuteToKeepTheClockCurrent) {
    show();
    // The shown page keeps a wake deadline, so the fixture is not idle.
    EXPECT_FALSE(fixture_.idle());
    const auto deadline = fixture_.pane().next_wake_deadline();
    ASSERT_TRUE(deadline);
    // The wait runs at most 60 s, to the next minute. Down to -1 s is allowed for a deadline that
    // passed while the test ran.
    const auto wait = deadline->time_point() - std::chrono::steady_clock::now();
    EXPECT_LE(wait, std::chrono::seconds(60));
    EXPECT_GE(wait, std::chrono::seconds(-1));
}

}  // namespace
}  // namespace settings::testing
