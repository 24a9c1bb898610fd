#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"
#include "ui/widget/app_shell.hpp"
#include "ui/widget/card.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/container.hpp"
#include "ui/widget/float_above.hpp"
#include "ui/widget/item_block.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/scrollable.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"

namespace mirn::ui::widget {
namespace {

class NoContext final : public mirn::toolkit::EventContext {
  public:
    void request_redraw() override { ++redraws; }
    void request_layout() override { ++layouts; }
    void request_focus(mirn::toolkit::Widget& w) override {
        focus_asked = &w;
        w.set_focus(true);
    }
    void set_pointer_capture(bool) override {}
    double scale() const override { return 1.0; }
    mirn::toolkit::Widget* focus_asked = nullptr;
    int redraws = 0;
    int layouts = 0;
};

// A column of `count` blocks, each 100 high.
std::unique_ptr<Column> blocks(int count) {
    auto column = std::make_unique<Column>();
    layout::Style block;
    block.height = layout::Dimension::points(100);
    for (int i = 0; i < count; ++i) column->push(std::make_unique<Container>(block));
    return column;
}

// A column of `count` blocks, each 100 high, in a scroll view.
struct ScrollFixture {
    std::unique_ptr<loop::Driver> driver;
    Scrollable* scroll = nullptr;
    std::vector<mirn::toolkit::Widget*> blocks;

    explicit ScrollFixture(int count) {
        auto column = std::make_unique<Column>();
        for (int i = 0; i < count; ++i) {
            layout::Style block;
            block.height = layout::Dimension::points(100);
            auto c = std::make_unique<Container>(block);
            blocks.push_back(c.get());
            column->push(std::move(c));
        }
        auto s = std::make_unique<Scrollable>();
        s->with_child(std::move(column));
        scroll = s.get();
        driver = std::make_unique<loop::Driver>(std::move(s), theme::Theme::dark());
        driver->layout({200, 300}, 1.0);
    }
    void relayout() { driver->layout({200, 300}, 1.0); }
};

TEST(Scrollable, WheelAndKeysScrollWithinTheContent) {
    ScrollFixture f(10);
    EXPECT_EQ(f.scroll->content_size().height, 1000.0);
    EXPECT_EQ(f.scroll->viewport(), (mirn::toolkit::Rect{0, 0, 200, 300}));
    EXPECT_DOUBLE_EQ(f.scroll->max_offset(), 700.0);

    NoContext context;
    mirn::toolkit::WheelScrolled wheel;
    wheel.position = {100, 100};
    wheel.dy = -2.0;  // towards the person: down the page
    EXPECT_EQ(f.scroll->handle_event(wheel, context), mirn::toolkit::EventFlow::Consumed);
    EXPECT_DOUBLE_EQ(f.scroll->offset().y, 2 * Scrollable::kWheelStep);
    EXPECT_EQ(context.layouts, 1);
    f.relayout();
    EXPECT_DOUBLE_EQ(f.blocks[0]->get_rect().y0, -2 * Scrollable::kWheelStep);

    wheel.position = {500, 100};  // outside the view
    EXPECT_EQ(f.scroll->handle_event(wheel, context), mirn::toolkit::EventFlow::Ignored);

    struct KeyCase {
        mirn::toolkit::Key key;
        double offset;
    };
    mirn::toolkit::KeyPressed key;
    key.key = mirn::toolkit::Key::End;
    EXPECT_EQ(f.scroll->handle_event(key, context),
              mirn::toolkit::EventFlow::Ignored);  // not focused
    mirn::toolkit::PointerPressed click;
    click.position = {500, 10};  // outside: no focus
    f.scroll->handle_event(click, context);
    EXPECT_EQ(context.focus_asked, nullptr);
    click.position = {100, 10};
    f.scroll->handle_event(click, context);
    EXPECT_EQ(context.focus_asked, f.scroll);
    EXPECT_TRUE(f.scroll->is_focused());
    const KeyCase keys[] = {
        {mirn::toolkit::Key::End, 700.0},     {mirn::toolkit::Key::Down, 700.0},
        {mirn::toolkit::Key::Up, 660.0},      {mirn::toolkit::Key::PageUp, 390.0},
        {mirn::toolkit::Key::Home, 0.0},      {mirn::toolkit::Key::Up, 0.0},
        {mirn::toolkit::Key::PageDown, 270.0}};
    for (const KeyCase& k : keys) {
        key.key = k.key;
        f.scroll->handle_event(key, context);
        EXPECT_DOUBLE_EQ(f.scroll->offset().y, k.offset) << static_cast<int>(k.key);
    }
}

TEST(Scrollable, RevealBringsADescendantIntoView) {
    ScrollFixture f(10);
    // Below the view: its bottom comes in, with room for its focus ring under it.
    const double margin = Scrollable::kRevealMargin;
    EXPECT_TRUE(f.scroll->reveal_descendant(*f.blocks[6]));  // 600..700
    EXPECT_DOUBLE_EQ(f.scroll->offset().y, 400.0 + margin);
    f.relayout();
    EXPECT_DOUBLE_EQ(f.blocks[6]->get_rect().y1, 300.0 - margin);
    EXPECT_TRUE(f.scroll->reveal_descendant(*f.blocks[1]));  // above the view: its top, and room
    EXPECT_DOUBLE_EQ(f.scroll->offset().y, 100.0 - margin);
    EXPECT_TRUE(f.scroll->reveal_descendant(*f.blocks[0]));  // the view goes no further than its top
    EXPECT_DOUBLE_EQ(f.scroll->offset().y, 0.0);
    EXPECT_FALSE(f.scroll->reveal_descendant(*f.scroll));  // never itself
    Column stranger;
    EXPECT_FALSE(f.scroll->reveal_descendant(stranger));
}

// A text that answers a press asks to be seen: the loop scrolls it into view once, at the layout
// that first shows it, and leaves the view where the person puts it afterwards.
TEST(Scrollable, ATextBroughtIntoViewIsScrolledToOnceWhenItAppears) {
    ScrollFixture f(10);
    auto* column = static_cast<Column*>(f.scroll->child());
    auto answer = std::make_unique<Text>("Not saved: the disk is full.");
    answer->brought_into_view();
    Text* shown = answer.get();
    column->push(std::move(answer));
    f.relayout();
    EXPECT_GT(f.scroll->offset().y, 700.0);
    EXPECT_GE(shown->get_rect().y0, 0.0);
    EXPECT_LE(shown->get_rect().y1, 300.0);

    // Scrolled back by the person, the view stays there through later layouts.
    f.scroll->scroll_to(0.0);
    f.driver->invalidate();
    f.relayout();
    EXPECT_DOUBLE_EQ(f.scroll->offset().y, 0.0);
}

TEST(Scrollable, ShrinkingContentPullsTheViewBack) {
    ScrollFixture f(10);
    f.scroll->scroll_to(700.0);
    auto column = std::make_unique<Column>();
    layout::Style block;
    block.height = layout::Dimension::points(400);
    column->push(std::make_unique<Container>(block));
    f.scroll->with_child(std::move(column));
    f.relayout();
    EXPECT_DOUBLE_EQ(f.scroll->offset().y, 0.0);
    EXPECT_DOUBLE_EQ(f.scroll->max_offset(), 100.0);
    EXPECT_TRUE(f.scroll->scroll_to(1e9));
    EXPECT_DOUBLE_EQ(f.scroll->offset().y, 100.0);
    EXPECT_FALSE(f.scroll->scroll_to(std::numeric_limits<double>::quiet_NaN()));
}

TEST(Scrollable, AKeptOffsetWaitsForContentTallEnoughForIt) {
    // A page replaced by one that first shows a line while it reads, then the whole page.
    ScrollFixture f(1);
    f.scroll->keep_offset(450.0);
    f.relayout();
    EXPECT_DOUBLE_EQ(f.scroll->offset().y, 0.0);
    f.scroll->with_child(blocks(10));
    f.relayout();
    EXPECT_DOUBLE_EQ(f.scroll->offset().y, 450.0);
    // Once reached it is an offset like any other: shorter content pulls the view back.
    f.scroll->with_child(blocks(5));
    f.relayout();
    EXPECT_DOUBLE_EQ(f.scroll->offset().y, 0.0);
    f.scroll->with_child(blocks(10));
    f.relayout();
    EXPECT_DOUBLE_EQ(f.scroll->offset().y, 0.0);

    // A scroll meanwhile drops it.
    ScrollFixture g(1);
    g.scroll->keep_offset(450.0);
    g.relayout();
    g.scroll->scroll_to(0.0);
    g.scroll->with_child(blocks(10));
    g.relayout();
    EXPECT_DOUBLE_EQ(g.scroll->offset().y, 0.0);
}

// A view that holds a control in place past the top of its content, because a block above it
// closed, keeps that room while an answer is brought into view under the control, and a page
// built anew in its place is held as it was: the control stays under the pointer either way.
TEST(Scrollable, AHeldViewKeepsItsRoomThroughARevealAndAPageBuiltAnew) {
    const double margin = Scrollable::kRevealMargin;
    ScrollFixture f(10);
    ASSERT_TRUE(f.scroll->hold_by(-200.0));
    f.relayout();
    ASSERT_TRUE(f.scroll->held());
    // Block 1 (100..200) lies partly below the view's foot (it shows -200..100).
    EXPECT_TRUE(f.scroll->reveal_descendant(*f.blocks[1]));
    EXPECT_DOUBLE_EQ(f.scroll->offset().y, -100.0 + margin);
    f.relayout();
    EXPECT_TRUE(f.scroll->held());
    EXPECT_DOUBLE_EQ(f.blocks[0]->get_rect().y0, 100.0 - margin);

    // The same page built anew, as a finished operation builds it, in a view of its own.
    ScrollFixture rebuilt(10);
    rebuilt.scroll->keep_held(f.scroll->offset().y);
    rebuilt.relayout();
    EXPECT_TRUE(rebuilt.scroll->held());
    EXPECT_DOUBLE_EQ(rebuilt.blocks[0]->get_rect().y0, 100.0 - margin);
    // Scrolled by the person, the room goes.
    EXPECT_TRUE(rebuilt.scroll->scroll_to(0.0));
    EXPECT_FALSE(rebuilt.scroll->held());

    // Held past the foot, the room is what the hold made: a form closing above later, under
    // another control, pulls the view back to it instead of leaving the window half empty.
    auto page = std::make_unique<Container>();
    Container* holder = page.get();
    holder->with_child(blocks(10));
    auto view = std::make_unique<Scrollable>();
    view->with_child(std::move(page));
    Scrollable* foot = view.get();
    loop::Driver driver(std::move(view), theme::Theme::dark());
    driver.layout({200, 300}, 1.0);
    ASSERT_TRUE(foot->scroll_to(700.0));
    ASSERT_TRUE(foot->hold_by(50.0));
    driver.layout({200, 300}, 1.0);
    ASSERT_TRUE(foot->held());
    EXPECT_DOUBLE_EQ(foot->offset().y, 750.0);
    holder->with_child(blocks(5));
    driver.layout({200, 300}, 1.0);
    EXPECT_DOUBLE_EQ(foot->max_offset(), 200.0);
    EXPECT_DOUBLE_EQ(foot->offset().y, 250.0);
}

// An item's block takes no room and moves nothing: the page lays out as it would without it,
// and the block stands where its child does.
TEST(Containers, AnItemBlockLaysOutAsItsChildWould) {
    const auto page = [](bool blocked, mirn::toolkit::Widget** inner, mirn::toolkit::Widget** last) {
        auto column = std::make_unique<Column>();
        column->with_spacing(12.0);
        for (double height : {40.0, 30.0, 20.0}) {
            layout::Style style;
            style.height = layout::Dimension::points(height);
            auto box = std::make_unique<Container>(style);
            *last = box.get();
            if (height == 30.0) {
                *inner = box.get();
                if (blocked) {
                    column->push(std::make_unique<ItemBlock>("MX Keys", std::move(box)));
                    continue;
                }
            }
            column->push(std::move(box));
        }
        return column;
    };
    mirn::toolkit::Widget* plain_inner = nullptr;
    mirn::toolkit::Widget* plain_last = nullptr;
    loop::Driver plain(page(false, &plain_inner, &plain_last), theme::Theme::dark());
    plain.layout({200, 300}, 1.0);
    mirn::toolkit::Widget* inner = nullptr;
    mirn::toolkit::Widget* last = nullptr;
    auto built = page(true, &inner, &last);
    const ItemBlock* block = nullptr;
    built->children([&](const mirn::toolkit::Widget& child) {
        if (const auto* found = dynamic_cast<const ItemBlock*>(&child)) block = found;
        return mirn::toolkit::Walk::Continue;
    });
    ASSERT_NE(block, nullptr);
    loop::Driver blocked(std::move(built), theme::Theme::dark());
    blocked.layout({200, 300}, 1.0);
    EXPECT_EQ(inner->get_rect(), plain_inner->get_rect());
    EXPECT_EQ(last->get_rect(), plain_last->get_rect());
    EXPECT_EQ(block->get_rect(), inner->get_rect());
    EXPECT_EQ(block->item_name(), "MX Keys");
    // It is no node of its own: assistive technology meets its child's nodes in its place.
    EXPECT_FALSE(block->accessibility().has_value());
}

TEST(Containers, ScrollableIdentityAndAccessibility) {
    Scrollable scroll;
    Row row;
    Column column;
    Container container;
    Card card(nullptr);
    AppShell shell(nullptr, nullptr);
    EXPECT_EQ(scroll.as_scrollable(), &scroll);
    EXPECT_EQ(scroll.accessibility(), mirn::toolkit::AccessibilityNode{});
    for (const mirn::toolkit::Widget* w : std::initializer_list<const mirn::toolkit::Widget*>{
             &row, &column, &container, &card, &shell}) {
        EXPECT_EQ(w->as_scrollable(), nullptr) << w->widget_name();
        EXPECT_FALSE(w->accessibility().has_value()) << w->widget_name();
    }
    // Without a child, a container has nothing that vouches it is drawn.
    EXPECT_TRUE(container.needs_redraw());
    EXPECT_TRUE(card.needs_redraw());
}

TEST(AppShell, NarrowBelowTheBreakpointShowsOnePanelAtATime) {
    struct Case {
        double width;
        bool narrow_screen;
        bool narrow;
    };
    const Case cases[] = {
        {1280, true, false}, {720, true, false}, {719, true, true}, {600, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        auto shell =
            std::make_unique<AppShell>(std::make_unique<Column>(), std::make_unique<Column>());
        shell->with_narrow_screen(c.narrow_screen);
        AppShell* s = shell.get();
        loop::Driver driver(std::move(shell), theme::Theme::dark());
        driver.layout({c.width, 500}, 1.0);
        EXPECT_EQ(s->is_narrow(), c.narrow);
        EXPECT_FALSE(s->nav_hidden());
        if (!c.narrow) {
            EXPECT_EQ(s->nav_area(), (mirn::toolkit::Rect{0, 0, 264, 500}));
            EXPECT_EQ(s->content_area(), (mirn::toolkit::Rect{264, 0, c.width, 500}));
            continue;
        }
        EXPECT_EQ(s->content_area(), mirn::toolkit::Rect{});
        s->notify_selection();
        EXPECT_TRUE(driver.layout({c.width, 500}, 1.0));
        EXPECT_TRUE(s->nav_hidden());
        EXPECT_EQ(s->content_area(), (mirn::toolkit::Rect{0, 0, c.width, 500}));
        s->show_navigation();
        driver.layout({c.width, 500}, 1.0);
        EXPECT_EQ(s->nav_area(), (mirn::toolkit::Rect{0, 0, c.width, 500}));
    }
}

TEST(AppShell, TheSearchFieldKeepsItsHeightAndItsPaddingAboveATallNavigation) {
    auto nav = std::make_unique<Column>();
    for (int i = 0; i < 10; ++i) {
        layout::Style block;
        block.height = layout::Dimension::points(100);
        nav->push(std::make_unique<Container>(block));
    }
    layout::Style field;
    field.height = layout::Dimension::points(32);
    auto search = std::make_unique<Container>(field);
    const Container* search_ptr = search.get();
    auto shell = std::make_unique<AppShell>(std::move(nav), std::make_unique<Column>());
    shell->with_search(std::move(search));
    loop::Driver driver(std::move(shell), theme::Theme::dark());
    driver.layout({1280, 500}, 1.0);
    const double pad = AppShell::kNavPadding;
    EXPECT_EQ(search_ptr->get_rect(), (mirn::toolkit::Rect{pad, pad, 264 - pad, pad + 32}));
}

TEST(AppShell, ReplacingNavigationOrContentMarksTheStructure) {
    AppShell shell(std::make_unique<Column>(), std::make_unique<Column>());
    shell.take_structure_dirty();
    EXPECT_FALSE(shell.take_structure_dirty());
    shell.set_content(std::make_unique<Row>());
    EXPECT_TRUE(shell.take_structure_dirty());
    EXPECT_FALSE(shell.take_structure_dirty());
    shell.set_nav(std::make_unique<Row>());
    EXPECT_TRUE(shell.take_structure_dirty());
}

TEST(Scrollable, ClipsItsContentWhenDrawn) {
    auto column = std::make_unique<Column>();
    column->push(std::make_unique<Card>(Spacer::fixed(5)));
    for (int i = 0; i < 10; ++i) column->push(std::make_unique<Card>(Spacer::fixed(5)));
    auto scroll = std::make_unique<Scrollable>();
    scroll->with_child(std::move(column));
    layout::Style box;
    box.height = layout::Dimension::points(100);
    auto outer = std::make_unique<Column>();
    auto holder = std::make_unique<Container>(box);
    holder->style().direction = layout::Direction::column;
    holder->with_child(std::move(scroll));
    outer->push(std::move(holder));
    loop::Driver driver(std::move(outer), theme::Theme::dark());
    driver.layout({200, 300}, 1.0);
    draw::ImageSurface surface(200, 300);
    driver.draw(surface, loop::Clock::now());
    // Cards fill the view; below it only the window's background shows.
    EXPECT_NE(surface.pixel(100, 50), surface.pixel(100, 200));
    EXPECT_EQ(draw::Color::rgb(surface.pixel(100, 200) & 0xFFFFFFU),
              theme::Theme::dark().colors.background);
}

// A name a device or a service gave, 200 characters long, beside a row's buttons: the name gives
// way and is cut with an ellipsis, and the buttons stay in the row, clear of its text.
TEST(Row, ALongTextBesideButtonsGivesWayAndIsCutWithAnEllipsis) {
    auto row = std::make_unique<Row>();
    row->with_spacing(8);
    auto name = std::make_unique<Text>(std::string(200, 'W'));
    Text* text = name.get();
    row->push(std::move(name));
    row->push(Spacer::flexible());
    layout::Style button;
    button.width = layout::Dimension::points(80);
    button.height = layout::Dimension::points(20);
    button.shrink = 0.0;  // as a button keeps its size
    auto stand_in = std::make_unique<Container>(button);
    Container* buttons = stand_in.get();
    row->push(std::move(stand_in));
    auto column = std::make_unique<Column>();
    column->push(std::move(row));
    loop::Driver driver(std::move(column), theme::Theme::dark());
    driver.layout({400, 100}, 1.0);
    const auto name_box = text->get_rect();
    const auto button_box = buttons->get_rect();
    EXPECT_NEAR(button_box.x1, 400.0, 0.5);
    EXPECT_NEAR(button_box.x0, 320.0, 0.5);
    EXPECT_LE(name_box.x1, button_box.x0 - 8.0 + 0.5);

    // Nothing of the name is drawn where the buttons are.
    draw::ImageSurface surface(400, 100);
    driver.draw(surface, loop::Clock::now());
    const auto background = theme::Theme::dark().colors.background;
    int written = 0;
    for (int x = 312; x < 400; ++x) {
        for (int y = static_cast<int>(name_box.y0); y < static_cast<int>(name_box.y1); ++y) {
            if (draw::Color::rgb(surface.pixel(x, y) & 0xFFFFFFU) != background) ++written;
        }
    }
    EXPECT_EQ(written, 0);
    // The name's own area holds text up to near its end.
    int inked = 0;
    for (int x = 0; x < static_cast<int>(name_box.x1); ++x) {
        for (int y = static_cast<int>(name_box.y0); y < static_cast<int>(name_box.y1); ++y) {
            if (draw::Color::rgb(surface.pixel(x, y) & 0xFFFFFFU) != background) ++inked;
        }
    }
    EXPECT_GT(inked, 100);
    // The whole name stays the node's label.
    EXPECT_EQ(text->accessibility()->label, std::string(200, 'W'));
}

// A note over the block at a window's foot takes no room: the blocks above and the block itself
// stay where they stood without it, and the note stands over the block, above it, where it is
// drawn and where assistive technology is told it is.
TEST(FloatAbove, StandsOverTheBlockBelowItAndMovesNothing) {
    const auto page = [](bool with_note, Text** note) {
        auto column = blocks(3);
        if (with_note) {
            auto text = std::make_unique<Text>("That was not done: the file is held.");
            text->wrapping();
            *note = text.get();
            column->insert(2, std::make_unique<FloatAbove>(std::move(text)));
        }
        return column;
    };
    Text* note = nullptr;
    loop::Driver plain(page(false, &note), theme::Theme::dark());
    plain.layout({200, 300}, 1.0);
    std::vector<mirn::toolkit::Rect> before;
    plain.root().children([&](const mirn::toolkit::Widget& block) {
        before.push_back(block.get_rect());
        return mirn::toolkit::Walk::Continue;
    });

    loop::Driver noted(page(true, &note), theme::Theme::dark());
    noted.layout({200, 300}, 1.0);
    std::vector<mirn::toolkit::Rect> after;
    noted.root().children([&](const mirn::toolkit::Widget& block) {
        if (dynamic_cast<const FloatAbove*>(&block) == nullptr) after.push_back(block.get_rect());
        return mirn::toolkit::Walk::Continue;
    });
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].y0, before[i].y0) << "block " << i;
        EXPECT_EQ(after[i].y1, before[i].y1) << "block " << i;
    }
    ASSERT_NE(note, nullptr);
    const mirn::toolkit::Rect said = note->get_rect();
    EXPECT_GT(said.y1 - said.y0, 0.0);
    EXPECT_LE(said.y1, before[2].y0);
    EXPECT_GT(said.y0, before[0].y0);

    // Drawn on its own ground, over the block above.
    draw::ImageSurface with(200, 300);
    noted.draw(with, loop::Clock::now());
    draw::ImageSurface without(200, 300);
    plain.draw(without, loop::Clock::now());
    EXPECT_NE(with.pixel(100, static_cast<int>((said.y0 + said.y1) / 2)),
              without.pixel(100, static_cast<int>((said.y0 + said.y1) / 2)));
}

}  // namespace
}  // namespace mirn::ui::widget
