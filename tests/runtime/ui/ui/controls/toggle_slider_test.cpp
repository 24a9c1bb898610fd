/*
 * Tests a switch and a slider whose values live in keys of a collab document reached through
 * ControlDocument. A Harness drives a small widget tree with clicks, keys, pointer presses and
 * moves, and frame turns. TogglePage and SliderPage build a one-control column and read the stored
 * key back, so each test can compare what the control shows with what the document holds. Bindings
 * from value_binding make a control queue invocations, which tests drain with
 * take_control_invocation. Further cases cover disabled and unread states, fitting values to a
 * range, a drag that survives a page rebuild, and rendered frames compared byte for byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <expected>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/harness.hpp"
#include "ui/controls/slider.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/scrollable.hpp"

namespace mirn::ui::controls {
namespace {

using testing::Harness;

// A control's binding to an action of `resource` that takes its value as "value".
template <class T>
std::optional<actions::ActionBinding<T>> value_binding(actions::Resource resource,
                                                       const std::string& action,
                                                       actions::ActionParam value) {
    // The spec declares `value` as its single parameter, and its handler only returns an empty
    // EncodedAction. These tests inspect the invocation the control queues, not the handler's
    // result.
    resource = std::move(resource).with_action(actions::ActionSpec(
        action, action, "", {std::move(value)}, actions::OperationKind::Effect, std::nullopt,
        std::make_shared<const actions::ActionHandler>([](const actions::ActionArgs&) {
            return std::expected<actions::EncodedAction, actions::ActionError>(
                actions::EncodedAction{});
        })));
    // The converter puts the control's value under "value", the same name as the declared
    // parameter. Tests read it back with arguments.boolean("value") or arguments.number("value").
    auto converter = std::make_shared<const std::function<actions::ActionArgs(const T&)>>(
        [](const T& v) { return actions::ActionArgs().with("value", v); });
    // for_spec yields an optional, and every caller asserts it is engaged before binding a control
    // to it.
    return actions::ActionBinding<T>::for_spec(resource, action, converter);
}

// One toggle on key network.wifi_enabled inside a column that the Harness owns. `toggle` points
// into that tree and stays usable for as long as `h` lives.
struct TogglePage {
    collab::Document doc;
    Toggle* toggle = nullptr;
    std::unique_ptr<Harness> h;

    TogglePage() {
        auto column = std::make_unique<widget::Column>();
        auto t =
            std::make_unique<Toggle>("Wi-Fi", ControlDocument(doc).key("network.wifi_enabled"));
        t->with_id("settings.network.wifi");
        // The raw pointer must be taken before the move, because the moved-from unique_ptr is null
        // afterwards.
        toggle = t.get();
        column->push(std::move(t));
        h = std::make_unique<Harness>(std::move(column));
    }
    // A fresh ControlDocument reads the same document each time. nullopt means the key was never
    // written.
    std::optional<bool> stored() {
        return ControlDocument(doc).key("network.wifi_enabled").read_bool();
    }
};

// The key starts absent, and the first click stores true, so an absent key acts as off. Two clicks
// give true and then false, and Space on the focused switch flips it back to true.
TEST(Toggle, ClickingFlipsItsDocumentKey) {
    TogglePage p;
    EXPECT_EQ(p.stored(), std::nullopt);
    p.h->click(*p.toggle);
    EXPECT_TRUE(p.toggle->value());
    EXPECT_EQ(p.stored(), true);
    p.h->click(*p.toggle);
    EXPECT_EQ(p.stored(), false);
    // Space on the focused switch flips it through the focus unit.
    EXPECT_EQ(p.h->key(mirn::toolkit::Key::Space, {}, U' '), mirn::toolkit::EventFlow::Consumed);
    EXPECT_EQ(p.stored(), true);
}

// The write bypasses the toggle entirely; the value is checked only after a frame turn.
TEST(Toggle, ShowsWhatThePaneWritesIntoTheDocument) {
    TogglePage p;
    ASSERT_TRUE(ControlDocument(p.doc).key("network.wifi_enabled").write_bool(true));
    p.h->turn();
    EXPECT_TRUE(p.toggle->value());
}

// The first click, made while the binding is still available, both queues "set-wifi" and stores
// true. After the refresh, the toggle is disabled yet still focusable, and a second click leaves
// the key at true.
TEST(Toggle, UnavailableBindingDisablesButKeepsFocus) {
    // Reports every action of every resource as unavailable.
    class Unavailable final : public mirn::toolkit::ActionAvailability {
        bool is_available(std::string_view, std::string_view) const override { return false; }
    };
    auto binding = value_binding<bool>(actions::Resource("settings.network", "section", "Network"),
                                       "set-wifi", actions::ActionParam::boolean("value", "On"));
    ASSERT_TRUE(binding);

    TogglePage p;
    p.toggle->on_action(*binding);
    p.h->click(*p.toggle);
    const auto invocation = p.toggle->take_control_invocation();
    ASSERT_TRUE(invocation);
    EXPECT_EQ(invocation->action, "set-wifi");
    EXPECT_EQ(invocation->arguments.boolean("value"), true);

    p.toggle->refresh_control_action_availability(Unavailable());
    EXPECT_FALSE(p.toggle->is_enabled());
    EXPECT_TRUE(p.toggle->is_focusable());
    p.h->click(*p.toggle);
    EXPECT_EQ(p.stored(), true);  // unchanged
    // A disabled toggle offers no pointer cursor at its centre.
    EXPECT_EQ(p.toggle->cursor_at(Harness::centre(*p.toggle)), std::nullopt);
}

// The cases run in order against one toggle, so each sees what the previous one left behind. The
// mark kept in the first case is cleared in the second and stays cleared in the third, even though
// the first flag is clear again.
TEST(Toggle, EnvironmentWithItsFirstFlagClearsTheInteractionMark) {
    TogglePage p;
    p.h->click(*p.toggle);
    ASSERT_TRUE(p.toggle->interacted());
    struct Case {
        const char* name;
        mirn::toolkit::InteractionEnvironment environment;
        bool interacted;
    };
    const Case cases[] = {
        {"first flag clear: kept", {false, true, 1, 2, 3}, true},
        {"first flag set: cleared", {true, false, 0, 0, 0}, false},
        {"first flag clear again: stays cleared", {false, false, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment is set on the root column, and the test expects the toggle to report the
        // same value.
        p.h->root().set_interaction_environment(c.environment);  // handed down by the column
        EXPECT_EQ(p.toggle->environment(), c.environment);
        EXPECT_EQ(p.toggle->interacted(), c.interacted);
    }
}

// The default ids "toggle" and "slider" appear only when with_id was never called. An explicit
// empty id is kept as given.
TEST(Toggle, IdFallsBackOnlyWhenAbsent) {
    Toggle unnamed("Bluetooth");
    EXPECT_EQ(unnamed.id(), "toggle");
    Toggle empty("Bluetooth");
    empty.with_id("");
    EXPECT_EQ(empty.id(), "");
    Slider slider("Volume", {0, 1, 0}, 0.5);
    EXPECT_EQ(slider.id(), "slider");
}

// Reads the whole file as raw bytes so that rendered frames can be compared exactly.
std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A switch nobody could read makes no claim: whatever its key holds it looks the same, reports
// no checked state, offers no action, and neither a click nor an action changes the key.
TEST(Toggle, UnreadStateClaimsNeitherOnNorOff) {
    // Slot 0 holds the frame rendered while the key holds off, and slot 1 the frame while it holds
    // on.
    std::string frames[2];
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "key holds on" : "key holds off");
        TogglePage p;
        ASSERT_TRUE(ControlDocument(p.doc).key("network.wifi_enabled").write_bool(held));
        p.toggle->with_state_unread();
        p.h->turn();
        EXPECT_TRUE(p.toggle->state_unread());
        EXPECT_FALSE(p.toggle->is_enabled());
        const auto node = p.toggle->accessibility();
        ASSERT_TRUE(node);
        EXPECT_EQ(node->checked, std::nullopt);
        EXPECT_TRUE(node->actions.empty());
        p.h->click(*p.toggle);
        // SetValue with the opposite of the held value is refused and returns false.
        EXPECT_FALSE(p.toggle->perform_action(mirn::toolkit::WidgetAction::SetValue, !held,
                                              mirn::toolkit::ActionOrigin{}));
        EXPECT_EQ(p.stored(), held);
        EXPECT_EQ(p.toggle->take_control_invocation(), std::nullopt);
        frames[held ? 1 : 0] = file_bytes(p.h->render(held ? "toggle-unread-on" : "toggle-unread-off"));
    }
    // The emptiness check stops two failed renders from passing as equal empty strings.
    EXPECT_FALSE(frames[0].empty());
    EXPECT_EQ(frames[0], frames[1]);
}

// One slider on key audio.volume inside a column with 20 units of padding on every edge.
struct SliderPage {
    collab::Document doc;
    Slider* slider = nullptr;
    std::unique_ptr<Harness> h;

    explicit SliderPage(SliderRange range) {
        auto column = std::make_unique<widget::Column>();
        column->with_padding(layout::Edges::all(20));
        auto s =
            std::make_unique<Slider>("Volume", range, ControlDocument(doc).key("audio.volume"));
        slider = s.get();
        column->push(std::move(s));
        h = std::make_unique<Harness>(std::move(column));
    }
    std::optional<double> stored() {
        return ControlDocument(doc).key("audio.volume").read_number();
    }
    // Maps a share from 0 to 1 onto the knob's travel, which runs from x0 + radius to x1 − radius.
    // For example, with x0 = 20, a width of 300 and a radius of 10, share 0.5 lands at 30 +
    // 0.5·280 = 170, halfway along the track's height.
    mirn::toolkit::Point at_share(double share) const {
        const mirn::toolkit::Rect r = slider->get_rect();
        const double left = r.x0 + Slider::kKnobRadius;
        const double width = r.width() - 2 * Slider::kKnobRadius;
        return {left + share * width, (r.y0 + r.y1) / 2};
    }
};

// With range 0 to 100 and step 5, a press at mid-track gives 50 and captures the pointer. Share
// 0.62 means 62, which snaps to 60, and share 0.26 means 26, which snaps to 25. While the pointer
// is captured, moves far outside the slider still arrive and clamp to 100 and 0. Every move also
// writes the key.
TEST(Slider, DraggingCapturesThePointerAndStaysWithinBounds) {
    SliderPage p({0.0, 100.0, 5.0});
    p.h->press(p.at_share(0.5));
    EXPECT_TRUE(p.slider->dragging());
    EXPECT_EQ(p.h->interaction().capture().target(), p.slider);
    EXPECT_DOUBLE_EQ(p.slider->value(), 50.0);

    struct Step {
        const char* name;
        mirn::toolkit::Point at;
        double value;
    };
    const mirn::toolkit::Rect r = p.slider->get_rect();
    const Step steps[] = {
        {"on the track, snapped to a step", p.at_share(0.62), 60.0},
        {"far right, outside the slider", {r.x1 + 300, r.y0 - 200}, 100.0},
        {"far left, outside the window", {-500, r.y1 + 400}, 0.0},
        {"back on the track", p.at_share(0.26), 25.0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(p.h->move(s.at), mirn::toolkit::EventFlow::Consumed);
        EXPECT_DOUBLE_EQ(p.slider->value(), s.value);
        EXPECT_EQ(p.stored(), s.value);
    }
    p.h->release(p.at_share(0.26));
    EXPECT_FALSE(p.slider->dragging());
    EXPECT_EQ(p.h->interaction().capture().target(), nullptr);
    // Once released, moving the pointer changes nothing.
    p.h->move(p.at_share(0.9));
    EXPECT_DOUBLE_EQ(p.slider->value(), 25.0);
}

// A click at the centre sets 0.5 and gives focus. Right and Up add 0.25, Left and Down subtract
// it, and Home and End jump to 0 and 1. Steps clamp at either end. PageUp from 0 lands on 0.25, so
// in this range a page is one step. The final value 0.75 is also in the document.
TEST(Slider, KeysStepWithinBounds) {
    SliderPage p({0.0, 1.0, 0.25});
    p.h->click(*p.slider);  // focuses, and sets the middle
    ASSERT_EQ(p.h->interaction().focus().focused(), p.slider);
    struct Step {
        const char* name;
        mirn::toolkit::Key key;
        double value;
    };
    const Step steps[] = {
        {"right", mirn::toolkit::Key::Right, 0.75},
        {"up", mirn::toolkit::Key::Up, 1.0},
        {"right at the top", mirn::toolkit::Key::Right, 1.0},
        {"home", mirn::toolkit::Key::Home, 0.0},
        {"left at the bottom", mirn::toolkit::Key::Left, 0.0},
        {"page up", mirn::toolkit::Key::PageUp, 0.25},
        {"end", mirn::toolkit::Key::End, 1.0},
        {"down", mirn::toolkit::Key::Down, 0.75},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(p.h->key(s.key), mirn::toolkit::EventFlow::Consumed);
        EXPECT_DOUBLE_EQ(p.slider->value(), s.value);
    }
    EXPECT_EQ(p.stored(), 0.75);
}

// fit clamps to the range, then snaps to the nearest step counted from the minimum. For 13.1,
// (13.1 − 10) / 2 = 1.55 rounds to 2, giving 14. NaN goes to the minimum and infinity to the
// maximum.
TEST(Slider, FitsValuesFromOutsideToTheRange) {
    const SliderRange range{10.0, 20.0, 2.0};
    struct Case {
        const char* name;
        double in;
        double out;
    };
    const Case cases[] = {
        {"below", -5.0, 10.0},         {"above", 99.0, 20.0},
        {"between steps", 13.1, 14.0}, {"not a number", std::nan(""), 10.0},
        {"infinite", INFINITY, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(range.fit(c.in), c.out);
    }
    auto cell = mirn::toolkit::LocalState<double>::create(0.0);
    auto slider = Slider::from_state("Scale", range, cell);
    // The cell holds 0, which is below the range, so the slider shows the fitted 10.
    EXPECT_DOUBLE_EQ(slider->value(), 10.0);
    // 17.2 fits to 18, because 7.2 / 2 = 3.6 rounds to 4 steps.
    cell.publish(17.2);
    Harness h(std::move(slider));
    auto* shown = dynamic_cast<Slider*>(&h.root());
    ASSERT_NE(shown, nullptr);
    EXPECT_DOUBLE_EQ(shown->value(), 18.0);
}

// A slider bound to a level action, as a page binds its volume: each change is an invocation.
std::optional<actions::ActionBinding<double>> level_binding() {
    return value_binding<double>(actions::Resource("settings.section:sound", "section", "Sound"),
                                 "volume", actions::ActionParam::number("value", "Level"));
}

// The values of the changes the slider queued so far, in order.
std::vector<double> sent(Slider& slider) {
    std::vector<double> values;
    while (auto invocation = slider.take_control_invocation()) {
        values.push_back(invocation->arguments.number("value").value_or(-1.0));
    }
    return values;
}

// Taken by its knob (a little off its centre), a slider follows the pointer and sends what it
// shows once, at release; one with live changes sends every move, and nothing more at release.
TEST(Slider, ADragSendsWhatItShowsAtReleaseOrAtEveryMoveWhenLive) {
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "at release");
        SliderPage p({0.0, 1.0, 0.0});
        ASSERT_TRUE(ControlDocument(p.doc).key("audio.volume").write_number(0.8));
        // The turn lets the slider show the written 0.8 before the press.
        p.h->turn();
        auto binding = level_binding();
        ASSERT_TRUE(binding);
        p.slider->on_action(*binding);
        if (live) p.slider->with_live_changes();
        const auto off_centre = [&](double share) {
            mirn::toolkit::Point at = p.at_share(share);
            at.x += 5.0;
            return at;
        };

        p.h->press(off_centre(0.8));
        EXPECT_NEAR(p.slider->value(), 0.8, 1e-9);  // the knob does not jump to the pointer
        std::vector<double> moving;
        for (const double share : {0.6, 0.45, 0.3}) {
            p.h->move(off_centre(share));
            EXPECT_NEAR(p.slider->value(), share, 1e-9);
            for (double value : sent(*p.slider)) moving.push_back(value);
        }
        p.h->release(off_centre(0.3));
        const std::vector<double> at_release = sent(*p.slider);
        EXPECT_NEAR(p.stored().value_or(-1.0), 0.3, 1e-9);
        if (live) {
            ASSERT_EQ(moving.size(), 3u);
            EXPECT_NEAR(moving.back(), 0.3, 1e-9);
            EXPECT_TRUE(at_release.empty());
        } else {
            EXPECT_TRUE(moving.empty());
            ASSERT_EQ(at_release.size(), 1u);
            EXPECT_NEAR(at_release[0], 0.3, 1e-9);
        }
        // A press and release where it stands sends nothing.
        p.h->press(off_centre(0.3));
        p.h->release(off_centre(0.3));
        EXPECT_TRUE(sent(*p.slider).empty());
    }
}

// A page is made anew while its slider is dragged (the change it sent was taken and the pane
// rebuilt its page): the new slider with the same id goes on following the pointer.
TEST(Slider, ADragGoesOnThroughARebuildOfItsPage) {
    collab::Document doc;
    const auto page = [&](Slider*& made) {
        auto column = std::make_unique<widget::Column>();
        column->with_padding(layout::Edges::all(20));
        auto slider =
            std::make_unique<Slider>("Volume", SliderRange{0.0, 1.0, 0.0},
                                     ControlDocument(doc).key("audio.volume"));
        slider->with_id("audio.volume");
        made = slider.get();
        column->push(std::move(slider));
        return column;
    };
    const auto at_share = [](const Slider& slider, double share) {
        const mirn::toolkit::Rect r = slider.get_rect();
        const double left = r.x0 + Slider::kKnobRadius;
        return mirn::toolkit::Point{left + share * (r.width() - 2 * Slider::kKnobRadius),
                                    (r.y0 + r.y1) / 2};
    };
    Slider* first = nullptr;
    auto scroll = std::make_unique<widget::Scrollable>();
    widget::Scrollable* view = scroll.get();
    scroll->with_child(page(first));
    Harness h(std::move(scroll));
    h.press(at_share(*first, 0.0));
    h.move(at_share(*first, 0.6));
    ASSERT_NEAR(first->value(), 0.6, 1e-9);

    Slider* rebuilt = nullptr;
    // From here on the test touches only `rebuilt`; `first` is not used again.
    view->with_child(page(rebuilt));
    h.turn();
    EXPECT_EQ(h.interaction().capture().target(), rebuilt);
    EXPECT_TRUE(rebuilt->dragging());
    h.move(at_share(*rebuilt, 0.3));
    EXPECT_NEAR(rebuilt->value(), 0.3, 1e-9);
    h.release(at_share(*rebuilt, 0.25));
    EXPECT_NEAR(rebuilt->value(), 0.25, 1e-9);
    EXPECT_FALSE(rebuilt->dragging());
    EXPECT_EQ(h.interaction().capture().target(), nullptr);
    EXPECT_NEAR(ControlDocument(doc).key("audio.volume").read_number().value_or(-1.0), 0.25,
                1e-9);
}

// A level nobody read shows no position: the same bare track whatever the key holds, no value
// for assistive technology, and no change from the pointer or the keyboard.
TEST(Slider, UnreadValueShowsNoLevel) {
    std::string frames[2];
    const double held_values[] = {0.25, 0.75};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(held_values[i]);
        SliderPage p({0.0, 1.0, 0.0});
        ASSERT_TRUE(ControlDocument(p.doc).key("audio.volume").write_number(held_values[i]));
        p.slider->with_value_unread();
        p.h->turn();
        EXPECT_DOUBLE_EQ(p.slider->value(), held_values[i]);
        EXPECT_TRUE(p.slider->value_unread());
        const auto node = p.slider->accessibility();
        ASSERT_TRUE(node);
        EXPECT_EQ(node->value, std::nullopt);
        EXPECT_TRUE(node->actions.empty());
        p.h->press(p.at_share(0.9));
        p.h->release(p.at_share(0.9));
        p.h->key(mirn::toolkit::Key::End);
        EXPECT_EQ(p.stored(), held_values[i]);
        EXPECT_EQ(p.slider->take_control_invocation(), std::nullopt);
        frames[i] = file_bytes(p.h->render(i == 0 ? "slider-unread-low" : "slider-unread-high"));
    }
    EXPECT_FALSE(frames[0].empty());
    EXPECT_EQ(frames[0], frames[1]);
}

}  // namespace
}  // namespace mirn::ui::controls
