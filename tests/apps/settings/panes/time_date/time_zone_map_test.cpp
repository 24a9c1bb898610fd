/*
 * Drives a TimeZoneMap widget through placement, pointer presses and moves, arrow and commit keys,
 * assistive actions and rebuilding, and checks what it picks, highlights and reports. Fixture maps
 * are placed so that one layout unit equals one degree, which lets at() turn latitude and
 * longitude straight into pointer positions. Every pick the map commits is queued as a control
 * invocation, and sent() drains that queue and checks that each one targets the time-and-date
 * section's timezone action. A map built with std::nullopt instead of an emitter still changes its
 * current zone but queues nothing. Focus comes either from set_focus or from a press, and the
 * NoEvents stub records which widget asked for it.
 */
#include "panes/time_date/time_zone_map.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panes/time_date/time_date_catalogue.hpp"
#include "support/private_home.hpp"

namespace settings::panes::time_date {
namespace {

// Event context that does nothing except remember the widget that last asked for focus, so tests
// can see whether a press claimed the keyboard; tests reset focus_asked to nullptr before each
// such check.
class NoEvents final : public mirn::toolkit::EventContext {
  public:
    void request_redraw() override {}
    void request_layout() override {}
    void request_focus(mirn::toolkit::Widget& widget) override { focus_asked = &widget; }
    void set_pointer_capture(bool) override {}
    double scale() const override { return 1.0; }

    mirn::toolkit::Widget* focus_asked = nullptr;
};

// Builds a press at a point, using the primary button unless a test passes another.
mirn::toolkit::PointerPressed press(
    mirn::toolkit::Point at,
    mirn::toolkit::PointerButton button = mirn::toolkit::PointerButton::Primary) {
    mirn::toolkit::PointerPressed pressed;
    pressed.position = at;
    pressed.button = button;
    return pressed;
}

mirn::toolkit::PointerMoved move(mirn::toolkit::Point to) {
    mirn::toolkit::PointerMoved moved;
    moved.position = to;
    return moved;
}

// A zone at whole degrees.
ZoneRecord zone(std::string name, double latitude, double longitude) {
    // Coordinates are stored as millionths of a degree, so 40 becomes 40000000; the cast
    // truncates, which is exact for the whole degrees used here.
    return {std::move(name), "Region", "City", static_cast<std::int32_t>(latitude * 1e6),
            static_cast<std::int32_t>(longitude * 1e6)};
}

class TimeZoneMapTest : public ::testing::Test {
  protected:
    // A map over a 360 x 180 grid: one unit per degree, (0, 0) at 180 W, 90 N.
    std::unique_ptr<TimeZoneMap> make(std::vector<ZoneRecord> records, std::string current) {
        // make() relies on time_date_choice_binding giving a binding for kTimezoneAction, since
        // the binding is dereferenced below; EXPECT_TRUE reports its absence without stopping.
        auto binding = time_date_choice_binding(kTimezoneAction);
        EXPECT_TRUE(binding);
        auto map = std::make_unique<TimeZoneMap>(
            std::move(records), std::move(current),
            mirn::toolkit::ActionEmitter<std::string>(std::move(*binding)));
        // With this placement the map rectangle comes out as (0, 0, 360, 180), as the first test's
        // inset shows, so one unit is one degree.
        map->place({-10.0, -10.0, 370.0, 214.0});
        return map;
    }
    // Turns latitude and longitude into a pointer position on that grid: at(40, 100) is (280, 50)
    // and at(0, 0) is (180, 90).
    static mirn::toolkit::Point at(double latitude, double longitude) {
        return {longitude + 180.0, 90.0 - latitude};
    }
    mirn::toolkit::EventFlow key(TimeZoneMap& map, mirn::toolkit::Key k) {
        mirn::toolkit::KeyPressed pressed;
        pressed.key = k;
        return map.handle_event(pressed, events_);
    }
    // Drains every queued invocation in order; a missing choice argument shows as "?", so it fails
    // the comparison visibly.
    std::vector<std::string> sent(TimeZoneMap& map) {
        std::vector<std::string> zones;
        while (auto invocation = map.take_control_invocation()) {
            EXPECT_EQ(invocation->resource, "settings.section:time_date");
            EXPECT_EQ(invocation->action, "timezone");
            zones.push_back(invocation->arguments.text("choice").value_or("?"));
        }
        return zones;
    }

    testing::PrivateHome home_;
    NoEvents events_;
};

TEST_F(TimeZoneMapTest, TheMapRectangleIsInsetAndNeverCollapses) {
    TimeZoneMap map({}, "UTC", std::nullopt);
    map.place({100.0, 50.0, 600.0, 226.0});
    // Read as left, top, right, bottom, the expected rectangle shows the inset: 100 and 50 move in
    // by 10, 600 moves in by 10, and 226 moves in by 34.
    EXPECT_EQ(map.map_rect(), (mirn::toolkit::Rect{110.0, 60.0, 590.0, 192.0}));
    map.place({0.0, 0.0, 15.0, 40.0});
    // A 15 by 40 placement would put the far edges before the near ones (5 and 6 against 10), so
    // the rectangle is instead held one unit wide and one unit tall.
    EXPECT_EQ(map.map_rect(), (mirn::toolkit::Rect{10.0, 10.0, 11.0, 11.0}));
    // Projecting index 0 of a map with no records gives the origin rather than failing.
    EXPECT_EQ(map.project(0), (mirn::toolkit::Point{0.0, 0.0}));
}

TEST_F(TimeZoneMapTest, AClickPicksTheNearestDotWithinElevenTheWesternOnATie) {
    auto map_owner =
        make({zone("A/West", 0, 0), zone("A/East", 0, 10), zone("A/Far", 40, 100)}, "A/Far");
    TimeZoneMap& map = *map_owner;
    // Zone 1, at 0 N 10 E, projects to (190, 90); A/West sits at (180, 90), and A/Far at (280, 50)
    // is far from every case.
    EXPECT_EQ(map.project(1), (mirn::toolkit::Point{190.0, 90.0}));
    struct Case {
        const char* name;
        mirn::toolkit::Point point;
        std::optional<std::size_t> expected;
    };
    // Distances to the two equator dots: (187, 90) is 7 and 3 away; (184, 92) is about 4.5 and
    // 6.3; (185, 90) is 5 and 5, a tie settled for the lower index, the western dot; (169, 90) is
    // exactly 11 from A/West and still counts, while 168.9 is 11.1 away and does not; (400, 90)
    // lies right of the placed widget.
    const Case cases[] = {
        {"nearer the east dot", {187.0, 90.0}, 1},
        {"nearer the west dot", {184.0, 92.0}, 0},
        {"equal distance", {185.0, 90.0}, 0},
        {"exactly eleven away", {169.0, 90.0}, 0},
        {"just beyond eleven", {168.9, 90.0}, std::nullopt},
        {"outside the widget", {400.0, 90.0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map.zone_at(c.point), c.expected);
    }
    // A press on the map gives it the keyboard, as on any control.
    const auto pressed = map.handle_event(press({187.0, 90.0}), events_);
    EXPECT_EQ(pressed, mirn::toolkit::EventFlow::Consumed);
    EXPECT_EQ(events_.focus_asked, &map);
    EXPECT_EQ(map.current(), "A/East");
    EXPECT_EQ(sent(map), std::vector<std::string>{"A/East"});
    // Away from every dot it picks nothing, though the map takes the keyboard; the other
    // button and a press outside the map do nothing.
    events_.focus_asked = nullptr;
    EXPECT_EQ(map.handle_event(press({20.0, 20.0}), events_), mirn::toolkit::EventFlow::Consumed);
    EXPECT_EQ(events_.focus_asked, &map);
    events_.focus_asked = nullptr;
    EXPECT_EQ(
        map.handle_event(press({180.0, 90.0}, mirn::toolkit::PointerButton::Secondary), events_),
        mirn::toolkit::EventFlow::Ignored);
    // x = 400 is past the widget's right edge at 370, so the press does not belong to the map at
    // all.
    EXPECT_EQ(map.handle_event(press({400.0, 90.0}), events_), mirn::toolkit::EventFlow::Ignored);
    EXPECT_EQ(events_.focus_asked, nullptr);
    EXPECT_TRUE(sent(map).empty());
}

TEST_F(TimeZoneMapTest, ClickingTheCurrentZoneSendsNothing) {
    auto map_owner = make({zone("A/Here", 0, 0)}, "A/Here");
    TimeZoneMap& map = *map_owner;
    // A press on the current zone is consumed like any pick but queues no invocation, since
    // nothing changes.
    EXPECT_EQ(map.handle_event(press(at(0, 0)), events_), mirn::toolkit::EventFlow::Consumed);
    EXPECT_TRUE(sent(map).empty());
}

TEST_F(TimeZoneMapTest, HoverFollowsThePointerAndGivesTheTooltip) {
    auto map_owner = make({zone("A/Here", 0, 0)}, "B/Elsewhere");
    TimeZoneMap& map = *map_owner;
    // at(0, 1) is one unit from the only dot, well inside the eleven-unit reach, so the hover
    // changes and the event is consumed.
    EXPECT_EQ(map.handle_event(move(at(0, 1)), events_), mirn::toolkit::EventFlow::Consumed);
    EXPECT_EQ(map.tooltip(), "A/Here");
    EXPECT_EQ(map.cursor_at(at(0, 1)), mirn::toolkit::kCursorPointingHand);
    // The same hover again changes nothing and is not consumed.
    EXPECT_EQ(map.handle_event(move(at(0, 2)), events_), mirn::toolkit::EventFlow::Ignored);
    // at(60, 60) is (240, 30), about 85 units from the dot, so the hover clears and takes the
    // tooltip and the pointing cursor with it.
    map.handle_event(move(at(60, 60)), events_);
    EXPECT_EQ(map.tooltip(), std::nullopt);
    EXPECT_EQ(map.cursor_at(at(60, 60)), std::nullopt);
}

TEST_F(TimeZoneMapTest, ArrowKeysMoveAlongTheDirectionWithSidewaysWeighed) {
    // From the equator, Up prefers 10 N 1 E (12.5) over 5 N 4 E (15).
    auto map_owner = make({zone("A/Start", 0, 0), zone("A/Near", 5, 4), zone("A/Ahead", 10, 1),
                           zone("A/East", 0, 30)},
                          "A/Start");
    TimeZoneMap& map = *map_owner;
    // Keys act only while the map is focused, so focus is set first, which highlights the current
    // zone, A/Start at (180, 90).
    map.set_focus(true);
    EXPECT_EQ(key(map, mirn::toolkit::Key::Up), mirn::toolkit::EventFlow::Consumed);
    // The figures above fit a score of distance ahead plus 2.5 times distance sideways: A/Ahead
    // scores 10 + 2.5 × 1 = 12.5 and A/Near scores 5 + 2.5 × 4 = 15, so A/Ahead wins.
    EXPECT_EQ(map.highlight(), 2U);
    EXPECT_EQ(key(map, mirn::toolkit::Key::Right), mirn::toolkit::EventFlow::Consumed);
    EXPECT_EQ(map.highlight(), 1U);  // 3 ahead and 5 aside beats 29 ahead and 10 aside
    EXPECT_EQ(key(map, mirn::toolkit::Key::Right), mirn::toolkit::EventFlow::Consumed);
    // From A/Near at (184, 85), A/East at (210, 90) is the only dot further east: 26 ahead and 5
    // aside.
    EXPECT_EQ(map.highlight(), 3U);
    // Nothing lies east of the easternmost dot: the highlight stays.
    EXPECT_EQ(key(map, mirn::toolkit::Key::Right), mirn::toolkit::EventFlow::Consumed);
    EXPECT_EQ(map.highlight(), 3U);
    // Moving the highlight sends nothing; only a commit does.
    EXPECT_TRUE(sent(map).empty());
    // Enter commits the highlight, which queues A/East and makes it the value reported to
    // assistive tools.
    EXPECT_EQ(key(map, mirn::toolkit::Key::Enter), mirn::toolkit::EventFlow::Consumed);
    EXPECT_EQ(sent(map), std::vector<std::string>{"A/East"});
    EXPECT_EQ(map.accessibility()->value, "A/East");
    EXPECT_EQ(key(map, mirn::toolkit::Key::Left), mirn::toolkit::EventFlow::Consumed);
    // Going west from A/East, A/Start scores 30, A/Near 26 + 12.5 = 38.5 and A/Ahead 29 + 25 = 54,
    // so A/Start wins.
    EXPECT_EQ(map.highlight(), 0U);
    EXPECT_EQ(key(map, mirn::toolkit::Key::Down), mirn::toolkit::EventFlow::Consumed);
    EXPECT_EQ(map.highlight(), 0U);  // nothing lies south of the equator
    // Tab is not one of the map's keys and comes back Ignored.
    EXPECT_EQ(key(map, mirn::toolkit::Key::Tab), mirn::toolkit::EventFlow::Ignored);
}

TEST_F(TimeZoneMapTest, KeysActOnlyWhileFocusedAndFocusHighlightsTheCurrentZone) {
    auto map_owner = make({zone("A/West", 0, -10), zone("A/Here", 0, 0)}, "A/Here");
    TimeZoneMap& map = *map_owner;
    map.set_focus(false);
    // While the map is unfocused, even an arrow key it would use is Ignored.
    EXPECT_EQ(key(map, mirn::toolkit::Key::Left), mirn::toolkit::EventFlow::Ignored);

    auto elsewhere_owner = make({zone("A/West", 0, -10), zone("A/Here", 0, 0)}, "B/Unlisted");
    TimeZoneMap& elsewhere = *elsewhere_owner;
    // A current zone absent from the records leaves no highlight until focus arrives, and focus
    // then lands on the first record.
    EXPECT_EQ(elsewhere.highlight(), std::nullopt);
    elsewhere.set_focus(true);
    EXPECT_EQ(elsewhere.highlight(), 0U);

    auto listed_owner = make({zone("A/West", 0, -10), zone("A/Here", 0, 0)}, "A/Here");
    TimeZoneMap& listed = *listed_owner;
    listed.set_focus(true);
    // A listed current zone takes the highlight on focus: A/Here is index 1.
    EXPECT_EQ(listed.highlight(), 1U);
    EXPECT_TRUE(listed.is_focused());
}

// A page built anew while the person walks the map with the arrows (a reading of the clock or
// of timedated landed) keeps the highlight where they moved it; the zone in force is no move,
// and an unfocused map carries nothing.
TEST_F(TimeZoneMapTest, APageBuiltAnewKeepsTheHighlightThePersonMoved) {
    const std::vector<ZoneRecord> zones = {zone("A/West", 0, -10), zone("A/Here", 0, 0),
                                           zone("A/East", 0, 10)};
    struct Case {
        const char* name;
        bool focused;
        int rights;             // Right presses on the shown map
        const char* now;        // the zone in force on the page built anew
        const char* value;      // what the new map then shows
    };
    const Case cases[] = {
        {"moved", true, 1, "A/Here", "A/East"},
        {"moved, then the zone changed elsewhere", true, 1, "A/West", "A/East"},
        {"not moved, the zone changed elsewhere", true, 0, "A/West", "A/West"},
        {"not focused", false, 0, "A/Here", "A/Here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds the shown map with A/Here in force and moves it with Right presses,
        // then builds a fresh map for the zone now in force and carries the interaction across.
        auto shown = make(zones, "A/Here");
        shown->set_focus(c.focused);
        for (int i = 0; i < c.rights; ++i) key(*shown, mirn::toolkit::Key::Right);
        auto anew = make(zones, c.now);
        carry_interaction(*shown, *anew);
        // Focus is set after carrying, and the expected values show that a carried highlight
        // survives it instead of resetting to the current zone.
        anew->set_focus(c.focused);
        // The reported value follows the highlight: in the first two cases it is A/East, though
        // the new map's zone is A/Here or A/West.
        EXPECT_EQ(anew->accessibility()->value, c.value);
        // Carrying a highlight is not a commit, so nothing is queued.
        EXPECT_TRUE(sent(*anew).empty());
    }
}

TEST_F(TimeZoneMapTest, EnterAndSpaceAreConsumedEvenWithNothingToCommit) {
    for (const mirn::toolkit::Key k : {mirn::toolkit::Key::Enter, mirn::toolkit::Key::Space}) {
        auto map_owner = make({}, "UTC");
        TimeZoneMap& map = *map_owner;
        // With no records the map is not focusable, yet focus is forced here so the keys can still
        // be checked.
        EXPECT_FALSE(map.is_focusable());
        map.set_focus(true);
        // Enter and Space are consumed even with nothing to commit, while the value stays the
        // current zone and the node is marked disabled.
        EXPECT_EQ(key(map, k), mirn::toolkit::EventFlow::Consumed);
        EXPECT_TRUE(sent(map).empty());
        EXPECT_EQ(map.accessibility()->value, "UTC");
        EXPECT_FALSE(map.accessibility()->enabled);
    }
}

TEST_F(TimeZoneMapTest, AssistiveActionsCommitByNameOrTheHighlight) {
    auto map_owner = make({zone("A/One", 0, 0), zone("A/Two", 0, 10)}, "A/One");
    TimeZoneMap& map = *map_owner;
    const auto node = map.accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->id, "time.timezone-map");
    EXPECT_EQ(node->label, "Time-zone map");
    EXPECT_EQ(node->description, std::string(kTimeZoneMapDescription));
    EXPECT_EQ(node->role, mirn::toolkit::Role::List);
    EXPECT_EQ(node->value, "A/One");

    const auto set = [&](std::string value) {
        return map.perform_action(mirn::toolkit::WidgetAction::SetValue,
                                  mirn::toolkit::ActionValue(value),
                                  mirn::toolkit::ActionOrigin::AssistiveTechnology);
    };
    // SetValue takes a zone name and fails for a name absent from the records, queuing nothing.
    EXPECT_FALSE(set("Mars/Base"));
    // A listed name commits and queues that name.
    EXPECT_TRUE(set("A/Two"));
    EXPECT_EQ(sent(map), std::vector<std::string>{"A/Two"});
    // The default activation commits the highlight, which is already current: nothing is sent.
    EXPECT_TRUE(map.perform_action(mirn::toolkit::WidgetAction::Click, {},
                                   mirn::toolkit::ActionOrigin::AssistiveTechnology));
    EXPECT_TRUE(sent(map).empty());
    // Increment is not an action the map takes, so it returns false.
    EXPECT_FALSE(map.perform_action(mirn::toolkit::WidgetAction::Increment, {},
                                    mirn::toolkit::ActionOrigin::AssistiveTechnology));

    auto empty_owner = make({}, "UTC");
    TimeZoneMap& empty = *empty_owner;
    // With no records there is no highlight to commit, so the default activation fails.
    EXPECT_FALSE(empty.perform_action(mirn::toolkit::WidgetAction::Click, {},
                                      mirn::toolkit::ActionOrigin::AssistiveTechnology));
}

TEST_F(TimeZoneMapTest, TheBacklogKeepsTheNewestSixtyFour) {
    std::vector<ZoneRecord> records;
    for (int i = 0; i < 70; ++i) records.push_back(zone("Z/" + std::to_string(i), 0, i));
    auto map_owner = make(records, "None/Yet");
    TimeZoneMap& map = *map_owner;
    // Each commit picks a zone other than the one in force, so all 70 would queue; the oldest six,
    // Z/0 to Z/5, are dropped to keep 64.
    for (std::size_t i = 0; i < records.size(); ++i) map.commit(i);
    const std::vector<std::string> zones = sent(map);
    ASSERT_EQ(zones.size(), 64U);
    EXPECT_EQ(zones.front(), "Z/6");
    EXPECT_EQ(zones.back(), "Z/69");
}

TEST_F(TimeZoneMapTest, ADisabledMapKeepsItsZoneAndTakesNoPick) {
    TimeZoneMap map({zone("A/One", 0, 0), zone("A/Two", 0, 10)}, "A/One", std::nullopt);
    map.set_enabled(false);
    // A commit on a disabled map leaves the current zone as it was.
    map.commit(1);
    EXPECT_EQ(map.current(), "A/One");
    EXPECT_FALSE(map.perform_action(mirn::toolkit::WidgetAction::SetValue,
                                    mirn::toolkit::ActionValue(std::string("A/Two")),
                                    mirn::toolkit::ActionOrigin::AssistiveTechnology));
    EXPECT_EQ(map.current(), "A/One");
    // Disabled, the map is not focusable, and its node says so while still reporting the zone.
    EXPECT_FALSE(map.is_focusable());
    const auto node = map.accessibility();
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->enabled);
    EXPECT_EQ(node->value, "A/One");
}

TEST_F(TimeZoneMapTest, AMapWithoutItsActionStillMovesButSendsNothing) {
    TimeZoneMap map({zone("A/One", 0, 0), zone("A/Two", 0, 10)}, "A/One", std::nullopt);
    // No emitter was given, so the commit moves the current zone yet queues nothing.
    map.commit(1);
    EXPECT_EQ(map.current(), "A/Two");
    EXPECT_EQ(map.take_control_invocation(), std::nullopt);
}

}  // namespace
}  // namespace settings::panes::time_date
