#include "ui/controls/dropdown.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "support/harness.hpp"
#include "ui/widget/column.hpp"

namespace mirn::ui::controls {
namespace {

using mirn::toolkit::Key;
using testing::Harness;

struct DropdownPage {
    collab::Document doc;
    Dropdown* dropdown = nullptr;
    std::unique_ptr<Harness> h;

    DropdownPage() {
        auto column = std::make_unique<widget::Column>();
        column->with_padding(layout::Edges::all(20));
        auto d =
            std::make_unique<Dropdown>(std::vector<std::string>{"Automatic", "Manual", "Disabled"},
                                       ControlDocument(doc).key("network.ipv4.method"));
        d->with_id("settings.network.ipv4.method").with_placeholder("Choose a method");
        dropdown = d.get();
        column->push(std::move(d));
        h = std::make_unique<Harness>(std::move(column));
    }
    std::optional<std::string> stored() {
        return ControlDocument(doc).key("network.ipv4.method").read_text();
    }
};

TEST(Dropdown, OpensMovesWithArrowsCommitsWithEnterClosesWithEscape) {
    DropdownPage p;
    EXPECT_EQ(p.dropdown->selected(), "");
    // Keyboard only: Tab to it, Enter opens, arrows move, Enter chooses.
    p.h->key(Key::Tab);
    ASSERT_EQ(p.h->interaction().focus().focused(), p.dropdown);
    EXPECT_EQ(p.h->key(Key::Enter), mirn::toolkit::EventFlow::Consumed);
    ASSERT_TRUE(p.dropdown->is_open());
    EXPECT_TRUE(p.dropdown->wants_pointer_capture());
    EXPECT_EQ(p.h->interaction().capture().target(), p.dropdown);
    EXPECT_EQ(p.dropdown->highlighted(), 0U);

    struct Step {
        const char* name;
        Key key;
        std::size_t highlighted;
    };
    const Step steps[] = {
        {"down", Key::Down, 1}, {"down", Key::Down, 2}, {"down past the end", Key::Down, 2},
        {"up", Key::Up, 1},     {"home", Key::Home, 0}, {"end", Key::End, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(p.h->key(s.key), mirn::toolkit::EventFlow::Consumed);
        EXPECT_EQ(p.dropdown->highlighted(), s.highlighted);
        ASSERT_TRUE(p.dropdown->ime_cursor_rect().has_value());
        EXPECT_NEAR(p.dropdown->ime_cursor_rect()->y0,
                    p.dropdown->popup_rect().y0 + Dropdown::kRowHeight * s.highlighted, 1e-9);
    }
    p.h->key(Key::Up);
    EXPECT_EQ(p.h->key(Key::Enter), mirn::toolkit::EventFlow::Consumed);
    EXPECT_FALSE(p.dropdown->is_open());
    EXPECT_EQ(p.dropdown->selected(), "Manual");
    EXPECT_EQ(p.stored(), "Manual");
    EXPECT_EQ(p.h->interaction().capture().target(), nullptr);

    // Escape closes without choosing.
    p.h->key(Key::Space, {}, U' ');
    ASSERT_TRUE(p.dropdown->is_open());
    EXPECT_EQ(p.dropdown->highlighted(), 1U);  // opens at the chosen text
    p.h->key(Key::Down);
    EXPECT_EQ(p.h->key(Key::Escape), mirn::toolkit::EventFlow::Consumed);
    EXPECT_FALSE(p.dropdown->is_open());
    EXPECT_EQ(p.stored(), "Manual");
    EXPECT_EQ(p.dropdown->ime_cursor_rect(), std::nullopt);
    EXPECT_FALSE(p.dropdown->wants_pointer_capture());
}

TEST(Dropdown, PointerChoosesARowAndAPressOutsideOnlyCloses) {
    DropdownPage p;
    p.h->click(*p.dropdown);
    ASSERT_TRUE(p.dropdown->is_open());
    const mirn::toolkit::Rect list = p.dropdown->popup_rect();
    ASSERT_GT(list.y0, p.dropdown->get_rect().y1);  // below the field
    const mirn::toolkit::Point third{(list.x0 + list.x1) / 2, list.y0 + 2.5 * Dropdown::kRowHeight};
    p.h->move(third);
    EXPECT_EQ(p.dropdown->highlighted(), 2U);
    p.h->press(third);
    p.h->release(third);
    EXPECT_EQ(p.stored(), "Disabled");
    EXPECT_FALSE(p.dropdown->is_open());

    p.h->click(*p.dropdown);
    ASSERT_TRUE(p.dropdown->is_open());
    EXPECT_EQ(p.h->press({600, 460}), mirn::toolkit::EventFlow::Consumed);
    EXPECT_FALSE(p.dropdown->is_open());
    EXPECT_EQ(p.stored(), "Disabled");
}

TEST(Dropdown, LosingFocusClosesTheList) {
    DropdownPage p;
    p.h->click(*p.dropdown);
    ASSERT_TRUE(p.dropdown->is_open());
    // Tab moves on (the page has no other control, so it comes round to the same one).
    p.h->interaction().focus().clear();
    EXPECT_FALSE(p.dropdown->is_open());
    EXPECT_FALSE(p.dropdown->wants_pointer_capture());
}

TEST(Dropdown, IdFallsBackWhenEmptyAndPlaceholderLabelsIt) {
    Dropdown d({"A", "B"});
    EXPECT_EQ(d.id(), "dropdown");
    d.with_id("").with_placeholder("Pick one");
    EXPECT_EQ(d.id(), "dropdown");
    EXPECT_EQ(d.accessibility()->label, "Pick one");
    EXPECT_EQ(d.cursor_at({0, 0}), std::nullopt);
}

TEST(Dropdown, FollowsItsCell) {
    auto cell = mirn::toolkit::LocalState<std::string>::create("B");
    auto dropdown = Dropdown::from_state({"A", "B", "C"}, cell);
    Dropdown* d = dropdown.get();
    Harness h(std::move(dropdown));
    EXPECT_EQ(d->selected(), "B");
    ASSERT_TRUE(d->perform_action(mirn::toolkit::WidgetAction::SetValue, std::string("C"),
                                  mirn::toolkit::ActionOrigin::Automation));
    EXPECT_EQ(cell.get(), "C");
    cell.publish("A");
    h.turn();
    EXPECT_EQ(d->selected(), "A");
    EXPECT_FALSE(d->perform_action(mirn::toolkit::WidgetAction::SetValue, std::string("Z"),
                                   mirn::toolkit::ActionOrigin::Automation));
}

}  // namespace
}  // namespace mirn::ui::controls
