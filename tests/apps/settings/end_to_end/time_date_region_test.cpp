// Time & Date and Region & Formats on the real program: the map counted against the machine's
// own tzdata, a zone chosen from outside and on the map, and formats set from outside landing
// in the preferences document and the preview.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Each test starts its own copy of the program and talks to it over the bus and its accessibility
// tree.
class TimeDateRegion : public ::testing::Test {
  protected:
    // An assertion here stops the test before any step runs against a program that did not launch.
    void SetUp() override { ASSERT_TRUE(app_.launch()) << app_.error(); }

    // Sends `method` with three string arguments on the program's interface and parses the one
    // string it returns as JSON.
    json call(const char* method, const std::string& a, const std::string& b,
              const std::string& c) {
        std::string outcome;
        app_.proxy()
            .callMethod(method)
            .onInterface(testing::RunningApp::kInterface)
            .withArguments(a, b, c)
            .storeResultsTo(outcome);
        return json::parse(outcome);
    }
    json invoke(const std::string& resource, const std::string& action, const json& args) {
        // The action's arguments travel as a JSON text in the third string.
        return call("Invoke", resource, action, args.dump());
    }
    json settled(const json& started) {
        json outcome = started;
        // Polls every 1 ms for at most 5000 turns, at least 5 s, while the state is "pending"; the
        // last outcome is returned even if still pending.
        for (int turn = 0; turn < 5000 && outcome["state"] == "pending"; ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            outcome = json::parse(app_.call("Poll", started["invocation"]));
        }
        return outcome;
    }
    json accessibility() { return testing::accessibility(app_); }
    std::optional<json> wait_for(const std::function<bool(const json&)>& match) {
        return testing::wait_for_node(app_, match);
    }
    std::optional<json> wait_for_id(const std::string& id,
                                    const std::optional<std::string>& value = std::nullopt) {
        // With no value given, any node with the id matches; with one, its value must be equal
        // too.
        return wait_for([&](const json& node) {
            return node["id"] == id && (!value || node["value"] == *value);
        });
    }
    std::optional<json> wait_for_label(const std::string& label) {
        return wait_for([&](const json& node) { return node["label"] == label; });
    }
    json file_json(const fs::path& path) {
        std::ifstream in(path);
        // A missing file gives null; bad JSON gives a discarded value instead of throwing, so the
        // checks that follow fail rather than abort.
        return in ? json::parse(in, nullptr, false) : json();
    }
    // Paths are relative to the program's own home, so each test reads only its own copy's files.
    json device() { return file_json(app_.home() / "state" / "device.json"); }
    json preferences() { return file_json(app_.home() / "config" / "mirn" / "settings.json"); }
    void save_frame(const std::string& name) {
        EXPECT_TRUE(testing::save_frame(app_, name)) << name;
    }

    testing::RunningApp app_;
};

// Zones of the machine's zone1970.tab with a "/" and coordinates, each once: what the map plots.
std::size_t machine_zones_with_coordinates() {
    // If the file cannot be opened the loop reads nothing and the count is 0.
    std::ifstream in("/usr/share/zoneinfo/zone1970.tab");
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        // Comment lines and blank lines are skipped.
        if (line.empty() || line.front() == '#') continue;
        std::istringstream fields(line);
        std::string codes, coordinates, name;
        // Fields are tab-separated: country codes, coordinates, zone name.
        std::getline(fields, codes, '\t');
        std::getline(fields, coordinates, '\t');
        std::getline(fields, name, '\t');
        // Names without a "/" or with a coordinates field shorter than 11 characters are left out;
        // the set counts a name listed twice once.
        if (name.find('/') != std::string::npos && coordinates.size() >= 11) names.insert(name);
    }
    return names.size();
}

TEST_F(TimeDateRegion, TheTimeZoneMapCountsTheMachinesZonesAndAChosenZoneReachesTheDevice) {
    // Without the file the count cannot be compared, so the test is skipped.
    if (!fs::exists("/usr/share/zoneinfo/zone1970.tab")) GTEST_SKIP() << "no tzdata";
    ASSERT_EQ(invoke("settings.section:time_date", "open", json::object())["state"], "completed");
    ASSERT_TRUE(wait_for_id("time.timezone-map"));
    const std::size_t zones = machine_zones_with_coordinates();
    // More than 100 shows the file was actually read before its count is compared.
    ASSERT_GT(zones, 100U);
    // The label must match exactly, count included, so a map plotting more or fewer zones fails
    // here.
    const std::string hint = "Showing " + std::to_string(zones) +
                             " installed zones with coordinates published by tzdata. This "
                             "chooses a zone; it does not detect your location. Aliases remain "
                             "in the selector.";
    EXPECT_TRUE(wait_for_label(hint)) << hint;
    save_frame("time-date-1280x800");

    // From outside: the executor applies it and the page is built again around the new zone.
    const json chosen =
        settled(invoke("settings.section:time_date", "timezone", {{"choice", "Europe/Brussels"}}));
    EXPECT_EQ(chosen["state"], "completed") << chosen;
    EXPECT_EQ(device()["time"]["timezone"], "Europe/Brussels");
    // The map's value follows the device once the page is built again.
    EXPECT_TRUE(wait_for_id("time.timezone-map", "Europe/Brussels"));

    // As a person picks it on the map.
    const json picked =
        settled(json::parse(app_.activate("time.timezone-map", "set-value", "Asia/Tokyo")));
    EXPECT_EQ(picked["state"], "completed") << picked;
    EXPECT_EQ(device()["time"]["timezone"], "Asia/Tokyo");
    EXPECT_TRUE(wait_for_id("time.timezone-map", "Asia/Tokyo"));

    // A zone the device does not offer is refused, and the next operation still runs.
    const json refused = settled(
        invoke("settings.section:time_date", "timezone", {{"choice", "Mars/Olympus_Mons"}}));
    EXPECT_EQ(refused["state"], "failed") << refused;
    EXPECT_EQ(refused["message"], "time zone is not available on this device");
    // The page is built anew after each operation and reads the device on a worker first.
    ASSERT_TRUE(wait_for_id("time.h24"));
    const json clock = settled(json::parse(app_.activate("time.h24", "click")));
    EXPECT_EQ(clock["state"], "completed") << clock;
    // After the click the preferences document holds the 12-hour format.
    EXPECT_EQ(preferences()["locale"]["time_format"], "H12");
}

TEST_F(TimeDateRegion, FormatsSetFromOutsideLandInThePreferencesAndThePreview) {
    ASSERT_EQ(invoke("settings.section:region_formats", "open", json::object())["state"],
              "completed");
    // The page starts with USD as its currency.
    ASSERT_TRUE(wait_for_id("region.currency", "USD"));

    const json currency =
        settled(invoke("settings.section:region_formats", "currency", {{"choice", "EUR"}}));
    EXPECT_EQ(currency["state"], "completed") << currency;
    // The setting is sent as an action document; the text "1.234.567,89" is stored as
    // DecimalComma.
    const json number = json::parse(app_.dispatch(
        "settings.action",
        R"({"SetSetting":{"key":"region.number_style","value":{"Text":"1.234.567,89"}}})"));
    EXPECT_EQ(number["state"], "completed") << number;
    // The preview joins the new currency and the new number style.
    EXPECT_TRUE(wait_for_label("€1.234.567,89"));
    EXPECT_TRUE(wait_for_id("region.currency", "EUR"));
    const json locale = preferences()["locale"];
    EXPECT_EQ(locale["currency"], "EUR") << locale;
    EXPECT_EQ(locale["number_style"], "DecimalComma") << locale;

    // As a person picks it in the list.
    const json picked =
        json::parse(app_.activate("region.date", "set-value", "European (15/03/2023)"));
    EXPECT_EQ(picked["state"], "completed") << picked;
    EXPECT_TRUE(wait_for_label("15/03/2023"));
    EXPECT_EQ(preferences()["locale"]["date_format"], "EU");
    save_frame("region-formats-1280x800");
}

}  // namespace
}  // namespace settings
