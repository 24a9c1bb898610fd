// The lazily built column: which items it builds and drops, the height its stand-ins keep, the
// frames it draws against a column built whole, and items reached by id before they are built.

#include "ui/widget/lazy_column.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ui/accessibility/tree.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/loop/driver.hpp"
#include "ui/widget/card.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/container.hpp"
#include "ui/widget/scrollable.hpp"
#include "ui/widget/text.hpp"

namespace mirn::ui::widget {
namespace {

using controls::Toggle;

constexpr mirn::toolkit::Size kWindow{320, 300};
constexpr std::size_t kItems = 100;
constexpr double kItemHeight = 100.0;

std::string item_id(std::size_t index) { return "item." + std::to_string(index); }

// A block 100 high holding a switch whose accessibility id names the item.
mirn::toolkit::WidgetBox block(std::size_t index) {
    layout::Style style;
    style.height = layout::Dimension::points(kItemHeight);
    auto box = std::make_unique<Container>(style);
    auto toggle = std::make_unique<Toggle>("Item " + std::to_string(index));
    toggle->with_id(item_id(index));
    box->with_child(std::move(toggle));
    return box;
}

std::optional<std::size_t> index_of(std::string_view id) {
    if (!id.starts_with("item.")) return std::nullopt;
    return static_cast<std::size_t>(std::stoul(std::string(id.substr(5))));
}

// The column of blocks in a container in a scroll view, as a page in a section.
struct LazyFixture {
    std::unique_ptr<loop::Driver> driver;
    Scrollable* scroll = nullptr;
    Container* page = nullptr;
    LazyColumn* column = nullptr;
    std::shared_ptr<LazyColumn::Heights> heights = std::make_shared<LazyColumn::Heights>();
    int builds = 0;

    LazyFixture() {
        auto s = std::make_unique<Scrollable>();
        auto p = std::make_unique<Container>();
        page = p.get();
        page->with_child(make_column());
        s->with_child(std::move(p));
        scroll = s.get();
        driver = std::make_unique<loop::Driver>(std::move(s), theme::Theme::dark());
        relayout();
    }
    mirn::toolkit::WidgetBox make_column() {
        auto made = std::make_unique<LazyColumn>(
            kItems,
            [this](std::size_t index) {
                ++builds;
                return block(index);
            },
            index_of, heights);
        column = made.get();
        return made;
    }
    void relayout() { driver->layout(kWindow, 1.0); }
    std::vector<std::size_t> built() const {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < column->size(); ++i) {
            if (column->built(i) != nullptr) out.push_back(i);
        }
        return out;
    }
    // The items from `first` to `last`, with the list's first and last items, which stay built
    // for Tab to enter the list from either side.
    static std::vector<std::size_t> range(std::size_t first, std::size_t last) {
        std::vector<std::size_t> out;
        if (first > 0) out.push_back(0);
        for (std::size_t i = first; i <= last; ++i) out.push_back(i);
        if (last + 1 < kItems) out.push_back(kItems - 1);
        return out;
    }
};

TEST(LazyColumn, BuildsTheItemsNearTheWindowAndKeepsTheWholeHeight) {
    LazyFixture f;
    // One window above and below: 0..600 of a window 300 high.
    EXPECT_EQ(f.built(), LazyFixture::range(0, 6));
    EXPECT_DOUBLE_EQ(f.scroll->content_size().height, kItems * kItemHeight);
    EXPECT_EQ(f.column->built(3)->get_rect().y0, 300.0);

    // Far down, within the same layout call: the items there are built, those left more than
    // two windows behind are dropped.
    f.scroll->scroll_to(5000.0);
    f.relayout();
    EXPECT_EQ(f.built(), LazyFixture::range(46, 56));
    EXPECT_EQ(f.column->built(50)->get_rect().y0, 0.0);
    EXPECT_DOUBLE_EQ(f.scroll->content_size().height, kItems * kItemHeight);

    // Nothing moved: nothing is built again.
    const int builds = f.builds;
    f.driver->invalidate();
    f.relayout();
    EXPECT_EQ(f.builds, builds);
}

// With its neighbours, so that Tab and Shift+Tab from it reach the next item and the one before,
// wherever the view was scrolled meanwhile.
TEST(LazyColumn, AnItemHoldingTheFocusIsKeptFarFromTheWindowWithItsNeighbours) {
    LazyFixture f;
    ASSERT_TRUE(f.driver->activate(item_id(5), "click", "").has_value());
    mirn::toolkit::Widget* held = f.column->built(5);
    f.scroll->scroll_to(8000.0);
    f.relayout();
    EXPECT_EQ(f.column->built(5), held);
    EXPECT_NE(f.column->built(4), nullptr);
    EXPECT_NE(f.column->built(6), nullptr);
    EXPECT_EQ(f.column->built(3), nullptr);
    EXPECT_EQ(f.column->built(7), nullptr);
}

TEST(LazyColumn, AnItemNotBuiltYetIsBuiltRevealedAndPressedById) {
    LazyFixture f;
    ASSERT_EQ(f.column->built(80), nullptr);
    ASSERT_TRUE(f.driver->activate(item_id(80), "click", "").has_value());
    f.relayout();
    const mirn::toolkit::Widget* item = f.column->built(80);
    ASSERT_NE(item, nullptr);
    const Toggle* pressed = nullptr;
    item->for_each_child(
        [&](const mirn::toolkit::Widget& child) { pressed = dynamic_cast<const Toggle*>(&child); });
    ASSERT_NE(pressed, nullptr);
    EXPECT_TRUE(pressed->value());
    EXPECT_GE(pressed->get_rect().y0, 0.0);
    EXPECT_LE(pressed->get_rect().y1, kWindow.height);

    EXPECT_FALSE(f.driver->activate("item.100", "click", "").has_value()) << "no such item";
    EXPECT_FALSE(f.driver->activate("other", "click", "").has_value());
}

const mirn::toolkit::AccessibilityNode* find_node(const std::vector<accessibility::TreeNode>& nodes,
                                                  std::string_view id) {
    for (const accessibility::TreeNode& node : nodes) {
        if (node.node.id == id) return &node.node;
        if (const auto* found = find_node(node.children, id)) return found;
    }
    return nullptr;
}

TEST(LazyColumn, TheWholeTreeIsBuiltForAReaderAndTheFarItemsDroppedAfter) {
    LazyFixture f;
    f.driver->build_whole_tree();
    EXPECT_EQ(f.built().size(), kItems);
    const auto tree = accessibility::build_tree(f.driver->root());
    const mirn::toolkit::AccessibilityNode* last = find_node(tree, item_id(kItems - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_GE(last->bounds.y0, (kItems - 1) * kItemHeight) << "laid out where it stands";
    EXPECT_LT(last->bounds.y0, kItems * kItemHeight);

    f.relayout();
    EXPECT_EQ(f.built(), LazyFixture::range(0, 9));
}

TEST(LazyColumn, AColumnBuiltAnewWithTheSameHeightsKeepsTheScrolledPlace) {
    LazyFixture f;
    f.scroll->scroll_to(5000.0);
    f.relayout();
    // The page is replaced, as after a change of state: its column starts with nothing built.
    f.page->with_child(f.make_column());
    f.relayout();
    EXPECT_DOUBLE_EQ(f.scroll->offset().y, 5000.0);
    EXPECT_EQ(f.built(), LazyFixture::range(46, 56));
}

// Cards of text and a switch, the same lazily or built whole.
mirn::toolkit::WidgetBox text_card(std::size_t index) {
    auto body = std::make_unique<Column>();
    body->with_spacing(8.0);
    body->push(std::make_unique<Text>("Entry number " + std::to_string(index * 7919 % 1000)));
    body->push(std::make_unique<Toggle>("Switch", index % 2 == 0));
    return card::surface("Card " + std::to_string(index), nullptr, std::move(body));
}

std::unique_ptr<loop::Driver> card_page(bool lazy, Scrollable*& scroll) {
    constexpr std::size_t kCards = 60;
    constexpr double kSpacing = 24.0;
    mirn::toolkit::WidgetBox cards;
    if (lazy) {
        auto column = std::make_unique<LazyColumn>(kCards, text_card, nullptr);
        column->with_spacing(kSpacing);
        cards = std::move(column);
    } else {
        auto column = std::make_unique<Column>();
        column->with_spacing(kSpacing);
        for (std::size_t i = 0; i < kCards; ++i) column->push(text_card(i));
        cards = std::move(column);
    }
    auto page = std::make_unique<Column>();
    page->with_spacing(kSpacing).with_padding(layout::Edges::all(24.0));
    page->push(std::make_unique<Text>("A heading above the cards"));
    page->push(std::move(cards));
    page->push(std::make_unique<Text>("A line below them"));
    auto s = std::make_unique<Scrollable>();
    s->with_child(std::move(page));
    scroll = s.get();
    return std::make_unique<loop::Driver>(std::move(s), theme::Theme::dark());
}

TEST(LazyColumn, DrawsTheSameFramesAsAColumnBuiltWhole) {
    Scrollable* lazy_scroll = nullptr;
    Scrollable* whole_scroll = nullptr;
    auto lazy = card_page(true, lazy_scroll);
    auto whole = card_page(false, whole_scroll);
    draw::ImageSurface lazy_frame(320, 300);
    draw::ImageSurface whole_frame(320, 300);
    for (const double offset : {0.0, 150.0, 2600.0, 7000.0, 1e9, 40.0}) {
        for (auto [driver, scroll, frame] : {std::tuple(lazy.get(), lazy_scroll, &lazy_frame),
                                             std::tuple(whole.get(), whole_scroll, &whole_frame)}) {
            driver->layout(kWindow, 1.0);
            scroll->scroll_to(offset);
            driver->invalidate();
            driver->layout(kWindow, 1.0);
            driver->draw(*frame, loop::Clock::now());
        }
        EXPECT_DOUBLE_EQ(lazy_scroll->offset().y, whole_scroll->offset().y) << offset;
        EXPECT_DOUBLE_EQ(lazy_scroll->content_size().height, whole_scroll->content_size().height);
        int differing = 0;
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 320; ++x)
                differing += lazy_frame.pixel(x, y) != whole_frame.pixel(x, y);
        }
        EXPECT_EQ(differing, 0) << "at offset " << offset;
    }
}

}  // namespace
}  // namespace mirn::ui::widget
