/*
 * Drives Dropdown through a Harness: opening, moving and committing with the keyboard, choosing
 * with the pointer, and closing on an outside press or lost focus. It also covers the id fallback,
 * the accessible label and description, following a LocalState cell, and long lists that scroll
 * and find options by typed prefix. DropdownPage and LongListPage each build a padded column
 * holding one dropdown bound to a document key. The harness owns the widgets and each page keeps
 * only a raw pointer to the dropdown. LongListPage also clicks the dropdown open, so its tests
 * begin with the list showing.
 */
#include "ui/controls/dropdown.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "support/harness.hpp"
#include "ui/widget/column.hpp"

namespace mirn::ui::controls {
namespace {

using mirn::toolkit::Key;
using testing::Harness;

// doc is declared before h, so the document the dropdown writes to is constructed first and
// destroyed after the harness.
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
    // Reads the bound key back as text; nullopt means nothing has been written there as text.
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
    // With nothing chosen, opening highlights the first row.
    EXPECT_EQ(p.dropdown->highlighted(), 0U);

    struct Step {
        const char* name;
        Key key;
        std::size_t highlighted;
    };
    // The steps run in sequence from highlight 0. Down on the last row stays at 2, so the
    // highlight stops at the end instead of wrapping.
    const Step steps[] = {
        {"down", Key::Down, 1}, {"down", Key::Down, 2}, {"down past the end", Key::Down, 2},
        {"up", Key::Up, 1},     {"home", Key::Home, 0}, {"end", Key::End, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(p.h->key(s.key), mirn::toolkit::EventFlow::Consumed);
        EXPECT_EQ(p.dropdown->highlighted(), s.highlighted);
        ASSERT_TRUE(p.dropdown->ime_cursor_rect().has_value());
        // The IME cursor rectangle tracks the highlighted row: its top is the popup top plus
        // kRowHeight times the row index. For example, row 2 starts two row heights below
        // popup_rect().y0.
        EXPECT_NEAR(p.dropdown->ime_cursor_rect()->y0,
                    p.dropdown->popup_rect().y0 + Dropdown::kRowHeight * s.highlighted, 1e-9);
    }
    // After End the highlight is on row 2, so Up moves to row 1. Enter then chooses "Manual",
    // writes it to the key and releases pointer capture.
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
    // Half a row into the third row, at top + 2.5 * kRowHeight, which is well inside row index 2
    // and away from its borders.
    const mirn::toolkit::Point third{(list.x0 + list.x1) / 2, list.y0 + 2.5 * Dropdown::kRowHeight};
    p.h->move(third);
    EXPECT_EQ(p.dropdown->highlighted(), 2U);
    p.h->press(third);
    p.h->release(third);
    EXPECT_EQ(p.stored(), "Disabled");
    EXPECT_FALSE(p.dropdown->is_open());

    p.h->click(*p.dropdown);
    ASSERT_TRUE(p.dropdown->is_open());
    // A press away from both the field and the list is consumed and only closes the list; the
    // stored choice does not change.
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
    // Clearing focus closes the list and also withdraws its request for pointer capture.
    EXPECT_FALSE(p.dropdown->is_open());
    EXPECT_FALSE(p.dropdown->wants_pointer_capture());
}

TEST(Dropdown, IdFallsBackWhenEmptyAndPlaceholderLabelsIt) {
    Dropdown d({"A", "B"});
    // An empty id is not kept: the id falls back to "dropdown" both initially and after
    // with_id("").
    EXPECT_EQ(d.id(), "dropdown");
    d.with_id("").with_placeholder("Pick one");
    EXPECT_EQ(d.id(), "dropdown");
    EXPECT_EQ(d.accessibility()->label, "Pick one");
    // Unlike a button, the dropdown reports no cursor at this point.
    EXPECT_EQ(d.cursor_at({0, 0}), std::nullopt);
}

TEST(Dropdown, ItsPromptDescribesItOnlyWhileNothingIsChosen) {
    // In a labelled row, the prompt is what the field shows until something is chosen; after,
    // a screen reader reading it as well would say the value twice.
    struct Case {
        const char* chosen;
        std::optional<std::string> description;
    };
    // Two cases: with nothing chosen the placeholder becomes the description, and once an option
    // is chosen there is no description. In both cases the label comes from the row label, not the
    // placeholder.
    for (const Case& c : {Case{"", "Built-in Audio"}, Case{"Built-in Audio", std::nullopt}}) {
        Dropdown d({"Built-in Audio", "HDMI"}, std::string(c.chosen));
        d.with_placeholder("Built-in Audio");
        d.set_row_label("Output device");
        const auto node = d.accessibility();
        EXPECT_EQ(node->label, "Output device") << c.chosen;
        EXPECT_EQ(node->description, c.description) << c.chosen;
    }
}

TEST(Dropdown, FollowsItsCell) {
    auto cell = mirn::toolkit::LocalState<std::string>::create("B");
    auto dropdown = Dropdown::from_state({"A", "B", "C"}, cell);
    Dropdown* d = dropdown.get();
    Harness h(std::move(dropdown));
    EXPECT_EQ(d->selected(), "B");
    // SetValue with a listed option writes it to the cell. A value published to the cell shows
    // after one harness turn. A value not among the options is refused.
    ASSERT_TRUE(d->perform_action(mirn::toolkit::WidgetAction::SetValue, std::string("C"),
                                  mirn::toolkit::ActionOrigin::Automation));
    EXPECT_EQ(cell.get(), "C");
    cell.publish("A");
    h.turn();
    EXPECT_EQ(d->selected(), "A");
    EXPECT_FALSE(d->perform_action(mirn::toolkit::WidgetAction::SetValue, std::string("Z"),
                                   mirn::toolkit::ActionOrigin::Automation));
}

// A list as long as the time zones: a few hundred names, in order.
std::vector<std::string> zone_names() {
    // Nine areas of 45 names each give 405 entries, followed by two inserted names for 407 in all.
    std::vector<std::string> zones;
    for (const char* area : {"Africa", "America", "Antarctica", "Asia", "Atlantic", "Australia",
                             "Europe", "Indian", "Pacific"}) {
        for (int i = 0; i < 45; ++i) zones.push_back(std::string(area) + "/City_" + std::to_string(100 + i));
    }
    // Index 3 * 45 + 20 = 155 lies inside the Asia block, before Asia/City_120. Tbilisi is
    // inserted second at the same index, so it sits just before Tokyo. Every other Asia name
    // begins "Asia/C", so "asia/t" matches only these two.
    zones.insert(zones.begin() + 3 * 45 + 20, "Asia/Tokyo");
    zones.insert(zones.begin() + 3 * 45 + 20, "Asia/Tbilisi");
    return zones;
}

struct LongListPage {
    collab::Document doc;
    Dropdown* dropdown = nullptr;
    std::unique_ptr<Harness> h;

    // The chosen value is written before the dropdown is built, so the list opens highlighting it.
    explicit LongListPage(std::vector<std::string> options, std::string chosen) {
        auto column = std::make_unique<widget::Column>();
        column->with_padding(layout::Edges::all(20));
        ControlDocument(doc).key("zone").write_text(chosen);
        auto d = std::make_unique<Dropdown>(std::move(options), ControlDocument(doc).key("zone"));
        dropdown = d.get();
        column->push(std::move(d));
        h = std::make_unique<Harness>(std::move(column));
        h->click(*dropdown);
    }
    const std::string& highlighted_text() const {
        // value() throws if nothing is highlighted and at() throws if the index is out of range,
        // so a broken highlight fails loudly.
        return dropdown->options().at(dropdown->highlighted().value());
    }
    // The highlighted option is among the rows the list shows.
    bool highlight_in_view() const {
        const std::size_t at = dropdown->highlighted().value();
        // The visible window is the half-open range from first_visible_row over visible_rows rows.
        return at >= dropdown->first_visible_row() &&
               at < dropdown->first_visible_row() + dropdown->visible_rows();
    }
};

// A list of hundreds shows the rows that fit in the window, around the chosen option, and
// scrolls with the highlight, the wheel and Page Down.
TEST(Dropdown, ALongListOpensAtTheChosenOptionAndScrolls) {
    LongListPage p(zone_names(), "Europe/City_130");
    ASSERT_TRUE(p.dropdown->is_open());
    EXPECT_EQ(p.highlighted_text(), "Europe/City_130");
    EXPECT_TRUE(p.highlight_in_view());
    // With 407 options the visible rows are capped at kMaxVisibleRows, and the popup height is
    // exactly that many rows while staying between 0 and 480 vertically.
    EXPECT_EQ(p.dropdown->visible_rows(), Dropdown::kMaxVisibleRows);
    const mirn::toolkit::Rect list = p.dropdown->popup_rect();
    EXPECT_GE(list.y0, 0.0);
    EXPECT_LE(list.y1, 480.0);
    EXPECT_NEAR(list.y1 - list.y0, Dropdown::kRowHeight * Dropdown::kMaxVisibleRows, 1e-9);
    p.h->render("dropdown_long_list_open");

    // The pointer chooses among the rows shown, not from the top of the list.
    const std::size_t top = p.dropdown->first_visible_row();
    // A vertical wheel delta of -2.0 moves the first visible row down by 6, which is three rows
    // per unit.
    p.h->send(mirn::toolkit::WheelScrolled{{(list.x0 + list.x1) / 2, list.y0 + 10}, 0.0, -2.0});
    EXPECT_EQ(p.dropdown->first_visible_row(), top + 6);
    const mirn::toolkit::Point second{(list.x0 + list.x1) / 2, list.y0 + 1.5 * Dropdown::kRowHeight};
    p.h->move(second);
    // 1.5 rows into the scrolled list is window row 1, so the highlight is top + 6 + 1 = top + 7.
    EXPECT_EQ(p.dropdown->highlighted(), top + 7);

    p.h->key(Key::End);
    EXPECT_EQ(p.highlighted_text(), p.dropdown->options().back());
    EXPECT_TRUE(p.highlight_in_view());
    p.h->key(Key::PageUp);
    // PageUp from the last index n - 1 moves back by kMaxVisibleRows, to n - 1 - kMaxVisibleRows,
    // and scrolls so that row stays in view.
    EXPECT_EQ(p.dropdown->highlighted(), p.dropdown->options().size() - 1 - Dropdown::kMaxVisibleRows);
    EXPECT_TRUE(p.highlight_in_view());
    p.h->key(Key::Home);
    EXPECT_EQ(p.dropdown->first_visible_row(), 0U);
}

// Typing in the open list moves to the first option that begins with what was typed; keys
// typed one after another make one beginning, in either case.
TEST(Dropdown, TypingMovesToTheFirstOptionBeginningWithIt) {
    LongListPage p(zone_names(), "Africa/City_100");
    // The first option is chosen, so the list opens scrolled to the top and the typed search has
    // to scroll it.
    ASSERT_EQ(p.dropdown->first_visible_row(), 0U);
    // The keystrokes add up to one prefix, "asia/t", matched regardless of case; the first option
    // beginning with it is Asia/Tbilisi.
    for (const char c : std::string("asia/t")) p.h->type(std::string(1, c));
    EXPECT_EQ(p.highlighted_text(), "Asia/Tbilisi");
    EXPECT_TRUE(p.highlight_in_view());
    // Adding "ok" makes "asia/tok", which moves the highlight on to Asia/Tokyo.
    for (const char c : std::string("ok")) p.h->type(std::string(1, c));
    EXPECT_EQ(p.highlighted_text(), "Asia/Tokyo");
    EXPECT_TRUE(p.highlight_in_view());
    p.h->render("dropdown_typed_asia_tok");
    // What begins no option leaves the highlight where it is.
    p.h->type("q");
    EXPECT_EQ(p.highlighted_text(), "Asia/Tokyo");
    p.h->key(Key::Enter);
    EXPECT_FALSE(p.dropdown->is_open());
    EXPECT_EQ(ControlDocument(p.doc).key("zone").read_text(), "Asia/Tokyo");
}

// A space is part of what is being typed; otherwise it chooses, as before.
TEST(Dropdown, ASpaceWhileTypingIsPartOfTheText) {
    LongListPage p({"Catppuccin Latte", "Catppuccin Mocha", "Dark", "Light"}, "Dark");
    // The space typed after "catppuccin" extends the prefix instead of choosing, so "catppuccin m"
    // reaches the second option and the list stays open.
    for (const char c : std::string("catppuccin m")) p.h->type(std::string(1, c));
    ASSERT_TRUE(p.dropdown->is_open());
    EXPECT_EQ(p.highlighted_text(), "Catppuccin Mocha");
    p.h->key(Key::Enter);
    EXPECT_EQ(ControlDocument(p.doc).key("zone").read_text(), "Catppuccin Mocha");

    p.h->click(*p.dropdown);
    ASSERT_TRUE(p.dropdown->is_open());
    // With nothing typed since the list opened, a space closes it.
    p.h->type(" ");
    EXPECT_FALSE(p.dropdown->is_open());
}

}  // namespace
}  // namespace mirn::ui::controls
