/*
 * Checks the functions that gather time-zone facts for the time-and-date page: which zone is in
 * force, whether automatic time is on, the list of zone names, and the zone table read from
 * tab-separated tzdata files into ZoneRecords with coordinates in millionths of a degree. Each
 * source is tried in a fixed order, and the tests pin that order case by case using temporary
 * folders or the fixture tables under kFixtures. parse_zone_line shares a taken set across calls,
 * so a name already seen is refused afterwards. load_zone_table sorts its records west to east.
 */
#include "panes/time_date/zone_data.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/private_home.hpp"

namespace settings::panes::time_date {
namespace {

namespace fs = std::filesystem;
using mirn::os_actions::time::TimeSyncStatus;

// The fixture folders zoneinfo_1970 and zoneinfo_legacy used below lie under this path.
const fs::path kFixtures = fs::path(MIRN_TEST_FIXTURES) / "runtime/device/os_actions";

TEST(CurrentTimeZone, StatusThenFileThenLinkThenFallback) {
    struct Case {
        const char* name;
        std::optional<std::string> status_zone;
        std::optional<std::string> file;
        std::optional<std::string> link;
        std::string expected;
    };
    // Sources are tried in order: first the status zone, taken even when empty; then the timezone
    // file, trimmed of surrounding whitespace, if anything is left; then the part after zoneinfo/
    // in the localtime link's target; and last Europe/Amsterdam.
    const Case cases[] = {
        {"status wins", "Asia/Tokyo", "Europe/Paris\n", "/usr/share/zoneinfo/Europe/Berlin",
         "Asia/Tokyo"},
        {"an empty status zone is taken as it is", "", "Europe/Paris\n", std::nullopt, ""},
        {"file trimmed", std::nullopt, "  Europe/Paris \n", "/usr/share/zoneinfo/Europe/Berlin",
         "Europe/Paris"},
        {"blank file falls to the link", std::nullopt, " \n\t",
         "/usr/share/zoneinfo/America/New_York", "America/New_York"},
        {"link without zoneinfo", std::nullopt, std::nullopt, "/etc/elsewhere/UTC",
         "Europe/Amsterdam"},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, "Europe/Amsterdam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case means a file or link the case leaves out is truly absent.
        const fs::path folder = testing::make_temp_folder();
        ZoneFiles files{folder / "timezone", folder / "localtime", kFixtures / "zoneinfo_1970"};
        if (c.file) std::ofstream(files.timezone_file) << *c.file;
        if (c.link) fs::create_symlink(*c.link, files.localtime_link);
        TimeSyncStatus status;
        status.timezone = c.status_zone;
        EXPECT_EQ(current_time_zone(status, files), c.expected);
        fs::remove_all(folder);
    }
}

TEST(AutomaticTimeFlag, OnUnlessKnownOff) {
    using Read = std::expected<bool, mirn::os_actions::Error>;
    struct Case {
        const char* name;
        std::optional<bool> status_ntp;
        Read read;
        bool expected;
        bool reads;
    };
    // A known ntp status decides on its own and the reader is never called; otherwise the reader
    // decides, and a read error still shows automatic time as on.
    const Case cases[] = {
        {"status on", true, Read(false), true, false},
        {"status off", false, Read(true), false, false},
        {"read off", std::nullopt, Read(false), false, true},
        {"read on", std::nullopt, Read(true), true, true},
        {"unreadable shows on", std::nullopt,
         std::unexpected(mirn::os_actions::Error(mirn::os_actions::ErrorKind::Unavailable, "no")),
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeSyncStatus status;
        status.ntp = c.status_ntp;
        bool asked = false;
        // The lambda marks whether the reader was called, which the reads column checks.
        EXPECT_EQ(automatic_time_flag(status,
                                      [&] {
                                          asked = true;
                                          return c.read;
                                      }),
                  c.expected);
        EXPECT_EQ(asked, c.reads);
    }
}

TEST(ZoneList, AMissingCurrentZoneIsAddedAndTheListSorted) {
    const std::vector<std::string> listed = {"UTC", "Europe/Berlin", "America/New_York"};
    // With the current zone listed, the list comes back as given and unsorted; only adding a
    // missing zone sorts the result.
    EXPECT_EQ(zone_list(listed, "Europe/Berlin"), listed);
    EXPECT_EQ(
        zone_list(listed, "Europe/Amsterdam"),
        (std::vector<std::string>{"America/New_York", "Europe/Amsterdam", "Europe/Berlin", "UTC"}));
    EXPECT_EQ(zone_list({}, "Europe/Amsterdam"), std::vector<std::string>{"Europe/Amsterdam"});
}

TEST(ParseCoordinate, IsoFormsAndTheirLimits) {
    struct Case {
        const char* text;
        bool latitude;
        std::optional<double> expected;
    };
    // Latitudes take ±DDMM or ±DDMMSS and longitudes ±DDDMM or ±DDDMMSS; -3436 is -(34 + 36/60) =
    // -34.6. A sign is required, only digits may follow it, minutes and seconds must stay below
    // 60, and the value may reach but not pass 90 or 180.
    const Case cases[] = {
        {"-3436", true, -(34.0 + 36.0 / 60.0)},
        {"-05827", false, -(58.0 + 27.0 / 60.0)},
        {"+404251", true, 40.0 + 42.0 / 60.0 + 51.0 / 3600.0},
        {"-0740023", false, -(74.0 + 0.0 / 60.0 + 23.0 / 3600.0)},
        {"+9000", true, 90.0},
        {"+9100", true, std::nullopt},    // past the pole
        {"+4560", true, std::nullopt},    // 60 minutes
        {"+454560", true, std::nullopt},  // 60 seconds
        {"+18000", false, 180.0},
        {"+18001", false, std::nullopt},  // 180 degrees and a minute
        {"+1800", false, std::nullopt},   // four digits for a longitude
        {"+12345", true, std::nullopt},   // five digits for a latitude
        {"3436", true, std::nullopt},     // no sign
        {"", true, std::nullopt},
        {"+", false, std::nullopt},
        {"+4x30", true, std::nullopt},
        {"+nan00", false, std::nullopt},
        {"+-1200", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> parsed = parse_coordinate(c.text, c.latitude);
        // ASSERT stops a case whose presence differs before the value is read.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_DOUBLE_EQ(*parsed, *c.expected);
        }
    }
}

TEST(ParseZoneLine, RecordsAndRefusals) {
    const ZoneNameSet available = {"America/Argentina/Buenos_Aires", "America/New_York", "UTC",
                                   "Europe/Paris", "Asia/Tokyo"};
    ZoneNameSet taken;
    // Fields are tab-separated: a country code, latitude and longitude run together, the zone
    // name, and an optional comment. The region is the name's first part, and the city joins the
    // remaining parts with " · ", with underscores shown as spaces.
    const auto buenos_aires = parse_zone_line(
        "AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires\tBuenos Aires", available, taken);
    ASSERT_TRUE(buenos_aires);
    EXPECT_EQ(*buenos_aires, (ZoneRecord{"America/Argentina/Buenos_Aires", "America",
                                         "Argentina · Buenos Aires", -34600000, -58450000}));

    const auto new_york =
        parse_zone_line("US\t+404251-0740023\tAmerica/New_York", available, taken);
    ASSERT_TRUE(new_york);
    EXPECT_EQ(new_york->latitude, 40714167);  // 40.7141666... rounded half away from zero
    // The longitude is -74.0063888... degrees, which is -74006388.9 millionths and rounds to
    // -74006389.
    EXPECT_EQ(new_york->longitude, -74006389);

    struct Refusal {
        const char* name;
        const char* line;
    };
    // The first refusal comes from the taken set that Buenos Aires filled above; the others fail
    // because the name is not available, has no slash, or is missing, or because there is no
    // second sign to split the longitude from the latitude.
    const Refusal refusals[] = {
        {"listed twice", "AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires"},
        {"not available", "DE\t+5230+01322\tEurope/Berlin"},
        {"no slash", "XX\t+0000+00000\tUTC"},
        {"two fields", "FR\t+4852+00220"},
        {"coordinates without a second sign", "FR\t+4852\tEurope/Paris"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(parse_zone_line(r.line, available, taken));
    }
    // Paris was taken by its bad line, so a later good line does not bring it back.
    EXPECT_FALSE(parse_zone_line("FR\t+4852+00220\tEurope/Paris", available, taken));
}

std::vector<std::string> names_of(const std::vector<ZoneRecord>& records) {
    std::vector<std::string> names;
    for (const ZoneRecord& record : records) names.push_back(record.name);
    return names;
}

TEST(LoadZoneTable, WestToEastFromTheFirstReadableTable) {
    const std::vector<std::string> zones = {"America/Argentina/Buenos_Aires",
                                            "Asia/Tokyo",
                                            "Europe/Amsterdam",
                                            "Europe/Berlin",
                                            "Europe/Brussels",
                                            "UTC"};
    // The first readable table in the folder is used; names outside the given list, or without a
    // slash like UTC, are left out, and the rest are ordered by longitude from west to east.
    const auto modern = load_zone_table(zones, kFixtures / "zoneinfo_1970");
    EXPECT_EQ(names_of(modern), (std::vector<std::string>{"America/Argentina/Buenos_Aires",
                                                          "Europe/Brussels", "Asia/Tokyo"}));
    const auto legacy = load_zone_table(zones, kFixtures / "zoneinfo_legacy");
    EXPECT_EQ(names_of(legacy), (std::vector<std::string>{"Europe/Amsterdam", "Europe/Berlin"}));
    // A folder with no readable table yields an empty table rather than an error.
    EXPECT_TRUE(load_zone_table(zones, kFixtures / "no_such_folder").empty());
}

TEST(LoadZoneTable, TiesGoNorthFirstThenByName) {
    const fs::path folder = testing::make_temp_folder();
    // Comment lines and blank or whitespace-only lines are skipped, a CRLF ending still parses,
    // and a commented-out zone stays out although it is available.
    std::ofstream(folder / "zone1970.tab") << "# comment\n"
                                              "\n"
                                              "  \t \n"
                                              "XX\t+1000+01000\tB/South\n"
                                              "XX\t+2000+01000\tB/North\n"
                                              "XX\t+2000+01000\tA/North\n"
                                              "XX\t+0000-01000\tC/West\r\n"
                                              "#XX\t+0000-02000\tD/Commented\n";
    const auto table =
        load_zone_table({"A/North", "B/North", "B/South", "C/West", "D/Commented"}, folder);
    // C/West at 10 W comes first; the rest share 10 E, so the two at 20 N precede B/South at 10 N,
    // and A/North precedes B/North by name.
    EXPECT_EQ(names_of(table),
              (std::vector<std::string>{"C/West", "A/North", "B/North", "B/South"}));
    fs::remove_all(folder);
}

TEST(LoadZoneTable, TheMachinesTzdataGivesOnlyZonesWithASlash) {
    auto zones = mirn::os_actions::time::list_timezones();
    // A machine without tzdata skips the test rather than failing it.
    if (!zones) GTEST_SKIP() << "no tzdata on this machine";
    const auto table = load_zone_table(*zones, mirn::os_actions::time::kDefaultZoneinfoDir);
    EXPECT_FALSE(table.empty());
    // Every record from real tzdata names a region and a city; UTC, having no slash, never
    // appears.
    for (const ZoneRecord& record : table) {
        EXPECT_NE(record.name.find('/'), std::string::npos) << record.name;
        EXPECT_NE(record.name, "UTC");
    }
}

}  // namespace
}  // namespace settings::panes::time_date
