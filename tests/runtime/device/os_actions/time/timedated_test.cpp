// The time operations against a mock of timedated (and of timesyncd, for the server) on a system
// bus of the test's own.

#include "os_actions/time/timedated.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "shared/mock_system_bus.hpp"

namespace {

using mirn::os_actions::Device;

using mirn::testing::MockSystemBus;
namespace time_system = mirn::os_actions::time::system;
namespace device_time = mirn::os_actions::time;

// Every property read and method override in these tests goes to this one mock object.
constexpr const char* kTimedate = "org.freedesktop.timedate1";
constexpr const char* kTimedatePath = "/org/freedesktop/timedate1";
// This fixture folder holds four zones and stands in for tzdata wherever timedated has no list of
// its own.
const std::filesystem::path kZoneinfo =
    std::filesystem::path(MIRN_TEST_FIXTURES) / "runtime/device/os_actions/zoneinfo_1970";

// Each test gets its own bus. SetUp starts the timedated mock with zone Europe/Berlin and NTP off,
// which later assertions take as the starting state.
class TimedatedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.start_mock("timedated", kTimedate,
                                    R"({"Timezone": "Europe/Berlin", "NTP": false})"))
            << bus_.error();
    }

    // Replaces (or adds) a method of the mock; `code` is its Python body.
    void mock_method(const std::string& name, const std::string& in, const std::string& out,
                     const std::string& code) {
        // AddMethod takes the input and output D-Bus signatures; an existing method of the same
        // name is replaced.
        bus_.proxy(kTimedate, kTimedatePath)
            ->callMethod("AddMethod")
            .onInterface(MockSystemBus::kMock)
            .withArguments(std::string(kTimedate), name, in, out, code);
    }
    void refuse(const std::string& method, const std::string& in, const std::string& error,
                const std::string& message) {
        // The message and error name are spliced into single-quoted Python literals, so they must
        // contain no single quote.
        mock_method(method, in, "",
                    "raise dbus.exceptions.DBusException('" + message + "', name='" + error + "')");
    }
    template <class T>
    T property(const std::string& name) {
        // Reads the mock's property directly, not through the backend, so the mock's state is
        // checked on its own.
        const sdbus::Variant value =
            bus_.proxy(kTimedate, kTimedatePath)->getProperty(name).onInterface(kTimedate);
        return value.get<T>();
    }
    // One entry per recorded call to the method, each holding that call's arguments in order.
    std::vector<std::vector<sdbus::Variant>> calls(const std::string& method) {
        return bus_.calls(kTimedate, kTimedatePath, method);
    }

    MockSystemBus bus_;
};

TEST_F(TimedatedTest, TheStatusIsTimedatedsAndTheSourceTimesyncdsWhereItRuns) {
    auto status = device_time::backend(Device::system).get_time_sync_status();
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(status->timezone, "Europe/Berlin");
    EXPECT_EQ(status->ntp, false);
    EXPECT_EQ(status->synchronized, false);
    // No timesyncd on this bus: the source is simply not reported.
    EXPECT_EQ(status->ntp_server, std::nullopt);
    EXPECT_EQ(device_time::backend(Device::system).get_ntp(), false);

    const std::string timesyncd = std::string(MIRN_TEST_FIXTURES) + "/os_actions/timesyncd.py";
    // Family 2 is AF_INET on Linux, so the four address bytes print as a dotted IPv4 address after
    // the server name.
    ASSERT_TRUE(bus_.start_mock(timesyncd, "org.freedesktop.timesync1",
                                R"({"ServerName": "ntp.example.org", "Family": 2,
                                    "Address": [192, 0, 2, 1]})"))
        << bus_.error();
    status = device_time::backend(Device::system).get_time_sync_status();
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(status->ntp_server, "ntp.example.org (192.0.2.1)");
}

TEST_F(TimedatedTest, ChangesCallTimedatedAndLetPolkitAskThePerson) {
    ASSERT_TRUE(device_time::backend(Device::system).set_timezone("Europe/Brussels"));
    ASSERT_TRUE(device_time::backend(Device::system).set_ntp(true));

    // The second argument of both calls is the interactive flag; true lets polkit ask the person
    // for authorization.
    auto zone = calls("SetTimezone");
    ASSERT_EQ(zone.size(), 1U);
    EXPECT_EQ(zone[0][0].get<std::string>(), "Europe/Brussels");
    EXPECT_TRUE(zone[0][1].get<bool>()) << "interactive";
    auto ntp = calls("SetNTP");
    ASSERT_EQ(ntp.size(), 1U);
    EXPECT_TRUE(ntp[0][0].get<bool>());
    EXPECT_TRUE(ntp[0][1].get<bool>()) << "interactive";

    // Confirms the mock itself now holds the new zone, not only the backend's reply.
    EXPECT_EQ(property<std::string>("Timezone"), "Europe/Brussels");
    auto status = device_time::backend(Device::system).get_time_sync_status();
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(status->timezone, "Europe/Brussels");
    EXPECT_EQ(status->ntp, true);
}

TEST_F(TimedatedTest, TheZonesAreTimedatedsOwnListElseTzdatasWhereItHasNone) {
    // This timedated predates ListTimezones: the installed tzdata stands in.
    auto fallback = device_time::backend(Device::system).list_timezones(kZoneinfo);
    ASSERT_TRUE(fallback) << fallback.error().message;
    EXPECT_EQ(*fallback, (std::vector<std::string>{"America/Argentina/Buenos_Aires", "Asia/Tokyo",
                                                   "Europe/Brussels", "UTC"}));

    // Its own list, in its own order, where it has one.
    mock_method("ListTimezones", "", "as", "ret = ['Europe/Berlin', 'Africa/Abidjan']");
    auto listed = device_time::backend(Device::system).list_timezones(kZoneinfo);
    ASSERT_TRUE(listed) << listed.error().message;
    EXPECT_EQ(*listed, (std::vector<std::string>{"Europe/Berlin", "Africa/Abidjan"}));

    // A list that fails for another reason is that failure, not a list made up here.
    refuse("ListTimezones", "", "org.freedesktop.timedate1.Failed", "tzdata is broken");
    auto failed = device_time::backend(Device::system).list_timezones(kZoneinfo);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "timedated reported: tzdata is broken");
}

TEST_F(TimedatedTest, RefusalsArriveWithTheirReasons) {
    struct Case {
        const char* name;
        const char* method;
        const char* signature;
        const char* error;
        const char* message;
        mirn::os_actions::ErrorKind kind;
        const char* text;
    };
    // InvalidArgs maps to NotFound with text naming the zone. AccessDenied maps to Failed with
    // fixed text. Any other error maps to Failed, prefixed with "timedated reported: ".
    const Case cases[] = {
        {"unknown zone", "SetTimezone", "sb", "org.freedesktop.DBus.Error.InvalidArgs",
         "Invalid or not installed time zone", mirn::os_actions::ErrorKind::NotFound,
         "timedated does not accept the time zone Europe/Brussels"},
        {"polkit said no", "SetTimezone", "sb", "org.freedesktop.DBus.Error.AccessDenied",
         "Permission denied", mirn::os_actions::ErrorKind::Failed,
         "timedated did not allow this change for this user"},
        {"no NTP service", "SetNTP", "bb", "org.freedesktop.timedate1.NoNTPSupport",
         "NTP not supported", mirn::os_actions::ErrorKind::Failed,
         "timedated reported: NTP not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refuse(c.method, c.signature, c.error, c.message);
        // The signatures "sb" and "bb" match the two arguments each real method takes, so the
        // override is called with the backend's arguments.
        auto done = std::string(c.method) == "SetNTP"
                        ? device_time::backend(Device::system).set_ntp(true)
                        : device_time::backend(Device::system).set_timezone("Europe/Brussels");
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().kind, c.kind);
        EXPECT_EQ(done.error().message, c.text);
    }
    // After every refusal the mock still holds its starting zone, so no refused change took
    // effect.
    EXPECT_EQ(property<std::string>("Timezone"), "Europe/Berlin");
}

// The bus runs without any mock. Every read and change fails as Unavailable with the same text,
// yet the zone list still comes from the fixture's four tzdata zones.
TEST(Timedated, WithoutItEveryReadAndChangeSaysSoAndOnlyTheZoneListStandsIn) {
    MockSystemBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    const std::string missing = "timedated is not running on this system";
    auto status = device_time::backend(Device::system).get_time_sync_status();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, missing);
    ASSERT_FALSE(device_time::backend(Device::system).get_ntp());
    EXPECT_EQ(device_time::backend(Device::system).get_ntp().error().message, missing);
    auto ntp = device_time::backend(Device::system).set_ntp(false);
    ASSERT_FALSE(ntp);
    EXPECT_EQ(ntp.error().message, missing);
    auto zone = device_time::backend(Device::system).set_timezone("Europe/Brussels");
    ASSERT_FALSE(zone);
    EXPECT_EQ(zone.error().message, missing);
    EXPECT_EQ(zone.error().kind, mirn::os_actions::ErrorKind::Unavailable);
    // The zones tzdata installs are still the machine's: a zone picked from them then fails
    // with the text above.
    auto zones = device_time::backend(Device::system).list_timezones(kZoneinfo);
    ASSERT_TRUE(zones) << zones.error().message;
    EXPECT_EQ(zones->size(), 4U);
}

TEST(Timedated, TheSourceIsNamedByNameAndAddress) {
    struct Case {
        std::string name;
        std::int32_t family;
        std::vector<std::uint8_t> address;
        std::optional<std::string> text;
    };
    // These 16 bytes are 2001:db8::1, the text the IPv6 case expects.
    const std::vector<std::uint8_t> v6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0,
                                          0,    0,    0,    0,    0, 0, 0, 1};
    // A name and an address give "name (address)", and a name with no address stays alone. With no
    // name the address is used alone. A name that already equals the address is not repeated. A
    // 3-byte IPv4 address, or no data at all, gives no text.
    const Case cases[] = {
        {"ntp.example.org", AF_INET, {192, 0, 2, 1}, "ntp.example.org (192.0.2.1)"},
        {"ntp.example.org", 0, {}, "ntp.example.org"},
        {"", AF_INET6, v6, "2001:db8::1"},
        {"192.0.2.1", AF_INET, {192, 0, 2, 1}, "192.0.2.1"},
        {"", AF_INET, {192, 0, 2}, std::nullopt},
        {"", 0, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(time_system::server_text(c.name, c.family, c.address), c.text) << c.name;
    }
}

}  // namespace
