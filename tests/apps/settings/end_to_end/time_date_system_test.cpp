// The Time & Date section of the real program on the machine's own time service, without a
// simulated device: timedated is a mock on a system bus of the test's own.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "shared/mock_system_bus.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using mirn::testing::MockSystemBus;
using nlohmann::json;

constexpr const char* kTimeDateOnTheSystem = "settings.section:time_date";
constexpr const char* kTimedate = "org.freedesktop.timedate1";
constexpr const char* kTimedatePath = "/org/freedesktop/timedate1";

class TimeDateOnTheSystem : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(bus_.address().empty()) << bus_.error(); }

    // timedated in Berlin with automatic time on, accepting four zones unless its ListTimezones
    // is given other code.
    void start_timedated(const std::string& list_timezones =
                             "ret = ['Asia/Tokyo', 'Europe/Berlin', 'Europe/Brussels', 'UTC']") {
        ASSERT_TRUE(bus_.start_mock("timedated", kTimedate,
                                    R"({"Timezone": "Europe/Berlin", "NTP": true})"))
            << bus_.error();
        bus_.proxy(kTimedate, kTimedatePath)
            ->callMethod("AddMethod")
            .onInterface(MockSystemBus::kMock)
            .withArguments(std::string(kTimedate), std::string("ListTimezones"), std::string(),
                           std::string("as"), list_timezones);
    }

    void launch() {
        ASSERT_TRUE(
            app_.launch(std::chrono::seconds(20),
                        {"MIRN_DEVICE_STATE=", "DBUS_SYSTEM_BUS_ADDRESS=" + bus_.address()}))
            << app_.error();
        ASSERT_EQ(run("open")["state"], "completed");
    }

    json run(const std::string& action, const json& args = json::object()) {
        return testing::finished(app_,
                                 testing::invoke(app_, kTimeDateOnTheSystem, action, args.dump()));
    }
    json activate(const std::string& id, const std::string& action = "click",
                  const std::string& value = {}) {
        return testing::finished(app_, testing::activate(app_, id, action, value));
    }
    bool shows(const std::string& text) { return testing::shows_soon(app_, text); }
    bool shows_zone(const std::string& zone) {
        return testing::wait_for_node(app_,
                                      [&](const json& node) {
                                          return node["id"] == "time.timezone-map" &&
                                                 node["value"] == zone;
                                      })
            .has_value();
    }
    std::vector<std::vector<sdbus::Variant>> calls(const std::string& method) {
        return bus_.calls(kTimedate, kTimedatePath, method);
    }
    template <class T>
    T property(const std::string& name) {
        const sdbus::Variant value =
            bus_.proxy(kTimedate, kTimedatePath)->getProperty(name).onInterface(kTimedate);
        return value.get<T>();
    }

    MockSystemBus bus_;
    testing::RunningApp app_;
};

TEST_F(TimeDateOnTheSystem, AZoneChangeReachesTimedatedAndThePageShowsIt) {
    start_timedated();
    launch();
    ASSERT_TRUE(shows_zone("Europe/Berlin"));
    EXPECT_TRUE(shows("Synchronized"));

    // From outside, and as a person picks it on the map.
    const json chosen = run("timezone", {{"choice", "Europe/Brussels"}});
    EXPECT_EQ(chosen["state"], "completed") << chosen;
    auto set = calls("SetTimezone");
    ASSERT_EQ(set.size(), 1U);
    EXPECT_EQ(set[0][0].get<std::string>(), "Europe/Brussels");
    EXPECT_TRUE(set[0][1].get<bool>()) << "polkit may ask the person";
    EXPECT_EQ(property<std::string>("Timezone"), "Europe/Brussels");
    EXPECT_TRUE(shows_zone("Europe/Brussels"));
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-time-date-timedated"));

    const json picked = activate("time.timezone-map", "set-value", "Asia/Tokyo");
    EXPECT_EQ(picked["state"], "completed") << picked;
    EXPECT_EQ(property<std::string>("Timezone"), "Asia/Tokyo");
    EXPECT_TRUE(shows_zone("Asia/Tokyo"));

    // A zone tzdata has but timedated does not accept is refused before it is asked to set it.
    const json refused = run("timezone", {{"choice", "Europe/Paris"}});
    EXPECT_EQ(refused["state"], "failed") << refused;
    EXPECT_EQ(refused["message"], "time zone is not available on this device");
    EXPECT_EQ(calls("SetTimezone").size(), 2U);

    // Automatic time off: timedated is told, and the page says the clock no longer follows it.
    ASSERT_TRUE(
        testing::wait_for_node(app_, [](const json& node) { return node["id"] == "time.auto"; }));
    const json automatic = activate("time.auto");
    EXPECT_EQ(automatic["state"], "completed") << automatic;
    auto ntp = calls("SetNTP");
    ASSERT_EQ(ntp.size(), 1U);
    EXPECT_FALSE(ntp[0][0].get<bool>());
    EXPECT_TRUE(shows("Automatic time is disabled"));
}

// While the page is open it follows timedated: a zone and automatic time another program set,
// and the service gone, which leaves no switch state nobody read.
TEST_F(TimeDateOnTheSystem, ThePageFollowsTimedatedWhileItIsOpen) {
    start_timedated();
    launch();
    ASSERT_TRUE(shows_zone("Europe/Berlin"));
    auto automatic = [&] {
        return testing::node_with_id(testing::accessibility(app_), "time.auto");
    };
    ASSERT_TRUE(testing::becomes([&] { return automatic()["states"]["checked"] == true; }))
        << automatic();

    const auto set = [&](const std::string& name, const sdbus::Variant& value) {
        bus_.proxy(kTimedate, kTimedatePath)->setProperty(name).onInterface(kTimedate).toValue(value);
    };
    set("Timezone", sdbus::Variant(std::string("Asia/Tokyo")));
    EXPECT_TRUE(shows_zone("Asia/Tokyo"));
    set("NTP", sdbus::Variant(false));
    EXPECT_TRUE(testing::becomes([&] { return automatic()["states"]["checked"] == false; }))
        << automatic();
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-time-date-followed"));

    ASSERT_TRUE(bus_.stop_mock(kTimedate)) << bus_.error();
    EXPECT_TRUE(shows("timedated is not running on this system"))
        << testing::accessibility(app_).dump();
    const json gone = automatic();
    EXPECT_TRUE(gone["states"]["checked"].is_null()) << gone;
    EXPECT_EQ(gone["states"]["enabled"], false) << gone;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-time-date-timedated-gone"));
}

// A timedated that takes every call and never answers names no zone, yet the tzdata it takes is
// installed: the map shows its zones, none of which can be picked, and nothing says that tzdata
// publishes no coordinates.
TEST_F(TimeDateOnTheSystem, WithTimedatedSilentTheMapStillShowsTheInstalledZones) {
    const std::string hostile = std::string(MIRN_TEST_FIXTURES) + "/os_actions/hostile_service.py";
    ASSERT_TRUE(bus_.start_service({"/usr/bin/python3", {hostile, "timedated", "silent"}}, kTimedate))
        << bus_.error();
    launch();
    // One conversation's limit (10 s), on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    json page;
    do {
        page = testing::accessibility(app_);
        if (testing::tree_says(page, "timedated did not answer in time")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    ASSERT_TRUE(testing::tree_says(page, "timedated did not answer in time")) << page;
    EXPECT_TRUE(testing::tree_says(page, "installed zones with coordinates published by tzdata"))
        << page;
    EXPECT_FALSE(testing::tree_says(page, "does not publish map coordinates")) << page;
    const json map = testing::node_with_id(page, "time.timezone-map");
    ASSERT_FALSE(map.is_null()) << page;
    EXPECT_EQ(map["states"]["enabled"], false) << map;
}

// A timedated that answers with errors, or answers its state and refuses its list, gives no zone
// list; tzdata still installs the zones it takes. The map shows them, none of which can be
// picked, where it showed only the current zone or none and said tzdata published no
// coordinates; and the refusal is said as timedated's own.
TEST_F(TimeDateOnTheSystem, ATimedatedThatGivesNoZoneListLeavesTheMapShowingTzdatasZones) {
    struct Case {
        const char* name;
        std::function<void()> start;
        const char* said;
    };
    const Case cases[] = {
        {"every call answered with an error",
         [this] {
             const std::string hostile =
                 std::string(MIRN_TEST_FIXTURES) + "/os_actions/hostile_service.py";
             ASSERT_TRUE(bus_.start_service({"/usr/bin/python3", {hostile, "timedated", "errors"}},
                                            kTimedate))
                 << bus_.error();
         },
         "timedated reported: EEEE"},
        {"the state answered, the list refused",
         [this] {
             start_timedated(
                 "raise dbus.exceptions.DBusException('the zone list is being rebuilt', "
                 "name='org.freedesktop.timedate1.Busy')");
         },
         "timedated reported: the zone list is being rebuilt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.start());
        launch();
        // On a loaded machine the page's reading may take its time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        json page;
        do {
            page = testing::accessibility(app_);
            if (testing::tree_says(page, c.said)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < deadline);
        ASSERT_TRUE(testing::tree_says(page, c.said)) << page;
        EXPECT_TRUE(testing::tree_says(page, "installed zones with coordinates published by tzdata"))
            << page;
        EXPECT_FALSE(testing::tree_says(page, "Showing 1 installed zones")) << page;
        EXPECT_FALSE(testing::tree_says(page, "does not publish map coordinates")) << page;
        const json map = testing::node_with_id(page, "time.timezone-map");
        ASSERT_FALSE(map.is_null()) << page;
        EXPECT_EQ(map["states"]["enabled"], false) << map;
        app_.stop();
        ASSERT_TRUE(bus_.stop_mock(kTimedate));
    }
}

TEST_F(TimeDateOnTheSystem, WithoutTimedatedThePageSaysSoAndChangesFailSayingSo) {
    launch();
    EXPECT_TRUE(shows("timedated is not running on this system"))
        << testing::accessibility(app_).dump();
    // Automatic time was never read and only the service changes the clock: none of its
    // controls can be pressed.
    const json page = testing::accessibility(app_);
    for (const char* id : {"time.auto", "time.timezone", "time.timezone-map"}) {
        const json control = testing::node_with_id(page, id);
        ASSERT_FALSE(control.is_null()) << id << page;
        EXPECT_EQ(control["states"]["enabled"], false) << control;
    }
    // Nor does the switch claim that automatic time is on: nobody said whether it is.
    const json automatic_switch = testing::node_with_id(page, "time.auto");
    EXPECT_TRUE(automatic_switch["states"]["checked"].is_null()) << automatic_switch;
    EXPECT_TRUE(testing::save_frame(app_, "settings-window-time-date-no-timedated"));

    const json automatic = run("automatic-time", {{"value", false}});
    EXPECT_EQ(automatic["state"], "failed") << automatic;
    EXPECT_EQ(automatic["message"],
              "automatic time could not be changed: timedated is not running on this system");
    // UTC is among the installed zones that stand in for timedated's list: it is refused for
    // the missing service, not as an unknown zone.
    const json zone = run("timezone", {{"choice", "UTC"}});
    EXPECT_EQ(zone["state"], "failed") << zone;
    EXPECT_EQ(zone["message"],
              "time zone could not be changed: timedated is not running on this system");
}

}  // namespace
}  // namespace settings
