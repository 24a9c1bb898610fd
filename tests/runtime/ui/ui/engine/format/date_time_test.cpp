/*
 * Checks that local_date_time renders seconds since the epoch in whatever zone TZ names. ZoneScope
 * switches the zone for each case and puts back the process's own setting afterwards. A count too
 * large for the calendar must come back as its plain decimal digits.
 */
#include "ui/format/date_time.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace mirn::ui::format {
namespace {

// Sets TZ for the test and puts back what the process had.
class ZoneScope {
  public:
    // tzset makes the C library reread TZ at once, so local-time conversions that follow see the
    // new zone.
    explicit ZoneScope(const char* zone) {
        if (const char* was = std::getenv("TZ")) was_ = was;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (was_) {
            setenv("TZ", was_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

  private:
    // Empty when TZ was unset, so that the destructor unsets it rather than setting some value.
    std::optional<std::string> was_;
};

TEST(FormatDateTime, AMomentReadsInTheMachinesZone) {
    struct Case {
        const char* zone;
        std::uint64_t seconds;
        const char* text;
    };
    // The same instant reads nine hours later in Tokyo, crossing into the next day, and five hours
    // earlier in New York.
    const Case cases[] = {
        {"UTC", 0, "1 Jan 1970, 00:00"},
        {"UTC", 1797371921, "15 Dec 2026, 21:58"},
        {"Asia/Tokyo", 1797371921, "16 Dec 2026, 06:58"},
        {"America/New_York", 1797371921, "15 Dec 2026, 16:58"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const ZoneScope zone(c.zone);
        EXPECT_EQ(local_date_time(c.seconds), c.text);
    }
    const ZoneScope zone("UTC");
    // Beyond what the calendar holds: the number itself, never a made-up date.
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(local_date_time(huge), std::to_string(huge));
}

}  // namespace
}  // namespace mirn::ui::format
