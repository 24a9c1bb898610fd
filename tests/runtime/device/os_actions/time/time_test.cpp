/*
 * Checks time-zone listing, UTC offsets and the device's time settings. Zones are listed from
 * fixture zoneinfo folders and from the installed tzdata. Offsets are computed for given days from
 * each zone's transitions. Time zone and NTP setting are written into the fixture's document and
 * read back through the status calls. Zone names that point outside the zone database or name
 * nothing fail with error text that quotes them.
 */
#include "os_actions/time/time.hpp"

#include <algorithm>

#include "../device_fixture.hpp"

namespace {

using namespace std::chrono;
using os_actions_test::DeviceTest;
using os_actions_test::Json;

// The fixture root comes from the MIRN_TEST_FIXTURES build definition; each case below names a
// zoneinfo folder under it.
const std::filesystem::path kFixtures =
    std::filesystem::path(MIRN_TEST_FIXTURES) / "runtime/device/os_actions";

using TimeTest = DeviceTest;

TEST(TimeZones, ListedFromTheNewTableElseTheLegacyOnePlusUtc) {
    struct Case {
        const char* folder;
        std::vector<std::string> zones;
    };
    // Both expected lists are sorted and both end with UTC, whichever table the folder provides.
    const Case cases[] = {
        {"zoneinfo_1970",
         {"America/Argentina/Buenos_Aires", "Asia/Tokyo", "Europe/Brussels", "UTC"}},
        {"zoneinfo_legacy", {"Europe/Amsterdam", "Europe/Berlin", "UTC"}},
    };
    for (const Case& c : cases) {
        auto zones = mirn::os_actions::time::list_timezones(kFixtures / c.folder);
        ASSERT_TRUE(zones) << c.folder;
        EXPECT_EQ(*zones, c.zones) << c.folder;
    }
    // A folder that does not exist is an error whose text carries the full path tried.
    auto missing = mirn::os_actions::time::list_timezones(kFixtures / "no-such-folder");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(),
              "time-zone data could not be read from " + (kFixtures / "no-such-folder").string());
}

TEST(TimeZones, TheInstalledTzdataIsRead) {
    auto zones = mirn::os_actions::time::list_timezones();
    ASSERT_TRUE(zones) << zones.error().text();
    // `binary_search` is only meaningful on a sorted range, so these checks also rely on the list
    // coming back sorted.
    EXPECT_TRUE(std::binary_search(zones->begin(), zones->end(), "Europe/Berlin"));
    EXPECT_TRUE(std::binary_search(zones->begin(), zones->end(), "UTC"));
}

TEST(TimeZones, OffsetsComeFromTheZonesTransitions) {
    struct Case {
        const char* zone;
        sys_days day;
        seconds offset;
    };
    // Berlin gives +1 h in January and +2 h in July, so the offset depends on the day. Kolkata's 5
    // h 30 min shows that half-hour offsets are kept in seconds rather than rounded to hours.
    const Case cases[] = {
        {"Europe/Berlin", sys_days{2026y / January / 15}, 1h},
        {"Europe/Berlin", sys_days{2026y / July / 15}, 2h},
        {"America/New_York", sys_days{2026y / January / 15}, -5h},
        {"Asia/Kolkata", sys_days{2026y / March / 1}, 5h + 30min},
        {"UTC", sys_days{2026y / July / 15}, 0s},
    };
    for (const Case& c : cases) {
        auto offset = mirn::os_actions::time::utc_offset(c.zone, c.day);
        ASSERT_TRUE(offset) << c.zone << ": " << offset.error().text();
        EXPECT_EQ(*offset, c.offset) << c.zone;
    }
    // A relative path that climbs out, an absolute path and an unknown zone all give the same
    // error text.
    for (const char* bad : {"../../etc/passwd", "/etc/localtime", "Mars/Olympus"}) {
        auto offset = mirn::os_actions::time::utc_offset(bad, system_clock::now());
        ASSERT_FALSE(offset) << bad;
        EXPECT_EQ(offset.error().text(),
                  std::string("time-zone data for ") + bad + " could not be read");
    }
}

// The rejected zone at the end must leave the stored zone at the value set before it.
TEST_F(TimeTest, SettingsChangeOnlyTheDeviceAndSurviveAReload) {
    ASSERT_TRUE(mirn::os_actions::time::set_timezone("Europe/Berlin"));
    ASSERT_TRUE(mirn::os_actions::time::set_ntp(false));

    const Json time = document().at("time");
    EXPECT_EQ(time.at("timezone"), "Europe/Berlin");
    EXPECT_EQ(time.at("ntp"), false);
    auto status = mirn::os_actions::time::get_time_sync_status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->timezone, "Europe/Berlin");
    EXPECT_EQ(status->ntp, false);
    EXPECT_EQ(mirn::os_actions::time::get_ntp(), false);

    auto unknown = mirn::os_actions::time::set_timezone("Mars/Olympus");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().text(), "unknown time zone \"Mars/Olympus\"");
    EXPECT_EQ(document().at("time").at("timezone"), "Europe/Berlin");
}

TEST_F(TimeTest, ClockAndDateFollowTheDeviceZone) {
    ASSERT_TRUE(mirn::os_actions::time::set_timezone("UTC"));
    auto h24 = mirn::os_actions::time::now_clock(true);
    auto h12 = mirn::os_actions::time::now_clock(false);
    auto date = mirn::os_actions::time::now_date();
    ASSERT_TRUE(h24 && h12 && date);
    // The 24-hour form is HH:MM, for example "09:05": five characters with the colon at index 2.
    EXPECT_EQ(h24->size(), 5U);
    EXPECT_EQ(h24->at(2), ':');
    EXPECT_TRUE(h12->ends_with(" AM") || h12->ends_with(" PM")) << *h12;
    EXPECT_NE(date->find(' '), std::string::npos);

    // A stored zone name containing ".." makes the clock read fail instead of being followed as a
    // path.
    edit([](Json& doc) { doc.at("time")["timezone"] = "../secret"; });
    EXPECT_FALSE(mirn::os_actions::time::now_clock(true));
}

TEST_F(TimeTest, MissingNtpFieldIsReportedAsUnknown) {
    // A missing ntp field makes the status report ntp as nullopt, while `get_ntp` returns an
    // error.
    edit([](Json& doc) { doc.at("time").erase("ntp"); });
    auto status = mirn::os_actions::time::get_time_sync_status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->ntp, std::nullopt);
    EXPECT_FALSE(mirn::os_actions::time::get_ntp());
}

}  // namespace
