// The one line of date and time the Updates page stamps its checks with.
#include "panes/updates/date_time_text.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <string>

#include "os_actions/error.hpp"
#include "support/private_home.hpp"

namespace settings::panes::updates {
namespace {

// Each case passes two ready results, so the joining rule is checked without the device clock; a
// failed part is dropped rather than shown as an error.
TEST(DateTimeText, APartWhoseCallFailedIsLeftOut) {
    using Result = std::expected<std::string, mirn::os_actions::Error>;
    const Result failed =
        std::unexpected(mirn::os_actions::Error(mirn::os_actions::ErrorKind::Failed, "no"));
    struct Case {
        const char* name;
        Result date;
        Result clock;
        const char* expected;
    };
    // The padded case shows that only the ends of the joined text are trimmed: " Monday " plus a
    // space plus " 2:05 PM\n" keeps the three inner spaces and loses the outer ones.
    const Case cases[] = {
        {"both", Result("Monday 14 December 2026"), Result("14:05"),
         "Monday 14 December 2026 14:05"},
        {"date failed", failed, Result("14:05"), "14:05"},
        {"clock failed", Result("Monday 14 December 2026"), failed, "Monday 14 December 2026"},
        {"both failed", failed, failed, ""},
        {"padded parts", Result(" Monday "), Result(" 2:05 PM\n"), "Monday   2:05 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(date_time_text(c.date, c.clock), c.expected);
    }
}

// Only a colon and a space are required, so this holds for whatever date and clock format the
// device produces.
TEST(DateTimeText, TheDeviceClockGivesDateAndTime) {
    testing::PrivateHome home;
    const std::string text = current_date_time_text();
    EXPECT_NE(text.find(':'), std::string::npos) << text;
    EXPECT_NE(text.find(' '), std::string::npos) << text;
}

}  // namespace
}  // namespace settings::panes::updates
