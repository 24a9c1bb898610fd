// The sweep's reading of what a press brought: a page's live values, read twice a moment apart,
// are no answer, nor is a clock that turns its minute while a press is made.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/press_reading.hpp"

namespace settings::testing {
namespace {

using nlohmann::json;

// The window's tree with a clock card: a switch, then the time and the date under it.
json clock_page(const std::string& time, const std::string& date) {
    const json page = {
        {"id", "settings.page:time_date"},
        {"role", "generic"},
        {"children",
         json::array({
             {{"id", "time.auto"}, {"role", "toggle"}, {"label", "Set time automatically"}},
             {{"id", nullptr}, {"role", "text"}, {"label", "Current time"}},
             {{"id", nullptr}, {"role", "text"}, {"label", time}},
             {{"id", nullptr}, {"role", "text"}, {"label", "Current date"}},
             {{"id", nullptr}, {"role", "text"}, {"label", date}},
         })},
    };
    return json::array({{{"id", "settings.window"}, {"children", json::array({page})}}});
}

TEST(PressReading, LiveValuesAndAClockTurningItsMinuteAreNoAnswer) {
    struct Case {
        const char* name;
        const char* time_after;
        const char* date_after;
        std::size_t answers;
    };
    const Case cases[] = {
        {"nothing changed", "01:39", "Thursday", 0},
        {"the minute turned during the press", "01:40", "Thursday", 0},
        {"a 12-hour clock turned", "1:40 AM", "Thursday", 0},
        {"a text that is no clock changed", "01:39", "Friday", 1},
    };
    // Learnt a moment apart, within one minute: the clock did not move.
    LiveTexts live;
    live.learn(clock_page("01:39", "Thursday"), clock_page("01:39", "Thursday"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(new_texts(clock_page("01:39", "Thursday"),
                            clock_page(c.time_after, c.date_after), live)
                      .size(),
                  c.answers);
    }
}

}  // namespace
}  // namespace settings::testing
