// A page made anew between a click's press and its release (a countdown that ticks, a reading
// that lands): the release ends on the control with the pressed one's id, which carries the
// press out as if nothing had been rebuilt.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "support/harness.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/scrollable.hpp"

namespace mirn::ui::controls {
namespace {

using testing::Harness;

// The controls whose press counts where it ends. Each, carried out, writes true under its key
// (a button raises its flag, a switch that was off turns on).
struct Kind {
    const char* name;
    std::function<std::unique_ptr<Control>(collab::Document&, const std::string& id)> make;
};

const Kind kKinds[] = {
    {"button",
     [](collab::Document& doc, const std::string& id) -> std::unique_ptr<Control> {
         return std::make_unique<Button>(id, "Keep", ControlDocument(doc).key("pressed"));
     }},
    {"switch",
     [](collab::Document& doc, const std::string& id) -> std::unique_ptr<Control> {
         auto toggle = std::make_unique<Toggle>("Night light", ControlDocument(doc).key("pressed"));
         toggle->with_id(id);
         return toggle;
     }},
};

// What stands on the page built anew in the middle of the click.
struct Case {
    const char* what;
    const char* successor_id;  // the control built in the pressed one's place
    bool successor_enabled;
    bool release_on_it;  // the release lands on the successor, else beside the page
    bool carried_out;
};

const Case kCases[] = {
    {"released on the same control", "settings.display.keep", true, true, true},
    {"released beside it: cancelled", "settings.display.keep", true, false, false},
    {"another control in its place", "settings.display.revert", true, true, false},
    {"the same control, disabled meanwhile", "settings.display.keep", false, true, false},
};

TEST(PressThroughRebuild, TheReleaseEndsThePressOnTheControlBuiltInItsPlace) {
    for (const Kind& kind : kKinds) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
            collab::Document doc;
            const auto page = [&](const std::string& id, bool enabled, Control*& made) {
                auto column = std::make_unique<widget::Column>();
                auto control = kind.make(doc, id);
                control->set_enabled(enabled);
                made = control.get();
                column->push(std::move(control));
                return column;
            };
            Control* pressed = nullptr;
            auto scroll = std::make_unique<widget::Scrollable>();
            widget::Scrollable* view = scroll.get();
            scroll->with_child(page("settings.display.keep", true, pressed));
            Harness h(std::move(scroll));
            h.move(Harness::centre(*pressed));
            h.press(Harness::centre(*pressed));
            ASSERT_TRUE(pressed->pressed());

            Control* successor = nullptr;
            view->with_child(page(c.successor_id, c.successor_enabled, successor));
            h.turn();
            h.release(c.release_on_it ? Harness::centre(*successor)
                                      : mirn::toolkit::Point{600, 460});
            EXPECT_EQ(ControlDocument(doc).key("pressed").read_bool().value_or(false),
                      c.carried_out);
            // Nothing holds the pointer after the release: the next press goes where it lands.
            EXPECT_FALSE(successor->pressed());
            EXPECT_EQ(h.interaction().capture().target(), nullptr);
        }
    }
}

}  // namespace
}  // namespace mirn::ui::controls
