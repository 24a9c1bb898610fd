// The sweep's reading of what a press brought and where: a page's live values, read twice a
// moment apart, are no answer, nor is a clock that turns its minute while a press is made; a
// refusal over the pressed control, with room under it, is far from the press; the name of the
// control's own card right over it is neither far nor the answer.
#include "support/press_reading.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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


json text_node(const std::string& role, const std::string& words, double y0, int level = 0) {
    json node = {{"id", nullptr},
                 {"role", role},
                 {"label", words},
                 {"bounds", {304.0, y0, 1240.0, y0 + 19.0}}};
    if (level > 0) node["level"] = level;
    return node;
}

json page_with(std::vector<json> nodes) {
    json page = {{"id", "settings.page:displays"}, {"children", json(std::move(nodes))}};
    return json::array({{{"id", nullptr}, {"children", json::array({page})}}});
}

struct StandingCase {
    const char* name;
    std::vector<json> above;  // what stands over the control, top first: the first is judged
    bool titles;              // it names the control's card
};

TEST(PressReading, OnlyTheNameOfTheControlsOwnCardRightOverItIsNoFarRefusal) {
    // A button with room under it in an 800 px window.
    const Box control{1175.0, 691.5, 1240.0, 723.5};
    const json refused = text_node("heading", "Display change was not applied", 660.75, 2);
    const StandingCase cases[] = {
        {"the card's own name", {refused}, true},
        {"a refusal's words in the card",
         {text_node("text", "DUMMY0 cannot be turned.", 664.5)},
         false},
        {"the name of the card before, another card's name between",
         {text_node("heading", "Display change was not applied", 610.0, 2),
          text_node("heading", "Brightness", 650.0, 2)},
         false},
        {"the page's title", {text_node("heading", "Displays were not read", 660.75, 1)}, false},
        {"a card's name far over the control",
         {text_node("heading", "Display change was not applied", 560.0, 2)},
         false},
    };
    for (const StandingCase& c : cases) {
        std::vector<json> nodes = c.above;
        nodes.push_back(text_node("text", "Test the newly edited layout", 699.0));
        const json tree = page_with(nodes);
        const json& judged = c.above.front();
        EXPECT_EQ(titles_card_of(judged, control, tree), c.titles) << c.name;
        // Over a control with room under it, nothing is where its answer belongs.
        EXPECT_FALSE(near_control(judged, control, tree)) << c.name;
    }
    // Under it in its card, the refusal's words are by the press.
    const json under = text_node("text", "DUMMY0 cannot be turned.", 735.5);
    EXPECT_TRUE(near_control(under, control, page_with({refused, under})));
    EXPECT_FALSE(titles_card_of(under, control, page_with({refused, under})));
}

}  // namespace
}  // namespace settings::testing
