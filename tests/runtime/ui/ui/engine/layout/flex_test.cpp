/*
 * Tests the flex layout tree. Each case builds a small tree of styled nodes and measured leaves,
 * computes it from its root against some available space, and compares the rectangles layout
 * reports (x, y, width, height) with worked values. A case that sets root_content also checks the
 * root's content size. Further tests record what a measure function is given inside a scrolling
 * column, look up widgets attached to nodes and the empty answers for kNoNode, and bound how often
 * a leaf is measured under 24 levels of nesting.
 */
#include "ui/layout/flex.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace mirn::ui::layout {
namespace {

Style fixed(double width, double height) {
    Style s;
    s.width = Dimension::points(width);
    s.height = Dimension::points(height);
    return s;
}

Style column(double gap = 0.0, Edges padding = {}) {
    Style s;
    s.direction = Direction::column;
    s.gap = gap;
    s.padding = padding;
    return s;
}

// Built on column so that gap and padding are set in one place; only the direction differs.
Style row(double gap = 0.0, Edges padding = {}) {
    Style s = column(gap, padding);
    s.direction = Direction::row;
    return s;
}

// A paragraph of `words` words, each 50 wide, on lines 20 high: the shape of wrapped text.
MeasureFn paragraph(int words) {
    // The width falls back from the known width to the available width to 1e9, so an unbounded
    // measure puts every word on one line. per_line never drops below 1, so even a very narrow box
    // places one word per line. For example, 10 words at 200 give 4 a line and 3 lines, 60 high;
    // at 100 they give 2 a line and 5 lines, 100 high.
    return [words](KnownSize known, AvailableSpace available) {
        const double width = known.width.value_or(available.width.value_or(1e9));
        const int per_line = std::max(1, static_cast<int>(std::floor(width / 50.0)));
        const int lines = (words + per_line - 1) / per_line;
        // One line reports its true length and several lines report the full line length. The
        // width returned never exceeds the width offered unless the width was already known.
        const double used = lines == 1 ? words * 50.0 : per_line * 50.0;
        return Size{known.width.value_or(std::min(used, width)),
                    known.height.value_or(lines * 20.0)};
    };
}

MeasureFn label(double width, double height) {
    // Reports a fixed natural size, which is overridden on any axis the layout already knows.
    return [=](KnownSize known, AvailableSpace) {
        return Size{known.width.value_or(width), known.height.value_or(height)};
    };
}

struct Expect {
    int node;  // index into the ids the builder returns
    Rect rect;
};

struct Case {
    std::string name;
    std::function<std::vector<NodeId>(Tree&)> build;  // first id is the root
    AvailableSpace available;
    std::vector<Expect> expected;
    // When set, the root's content size must equal this, which matters for scroll containers.
    std::optional<Size> root_content{};
};

std::vector<Case> cases() {
    return {
        {"column gap and padding add up",
         [](Tree& t) {
             auto a = t.add_node(fixed(50, 20));
             auto b = t.add_node(fixed(50, 20));
             auto c = t.add_node(fixed(50, 20));
             Style s = column(8, Edges::all(10));
             s.width = Dimension::points(200);
             s.align_items = Align::start;
             NodeId kids[] = {a, b, c};
             // Height 96 = padding 10 + three children of 20 + two gaps of 8 + padding 10, so the
             // children start at y 10, 38 and 66. Align start keeps them at their own width of 50.
             return std::vector<NodeId>{t.add_node(s, kids), a, b, c};
         },
         {},
         {{0, {0, 0, 200, 96}},
          {1, {10, 10, 50, 20}},
          {2, {10, 38, 50, 20}},
          {3, {10, 66, 50, 20}}}},
        {"row gap and uneven padding",
         [](Tree& t) {
             auto a = t.add_node(fixed(30, 10));
             auto b = t.add_node(fixed(30, 10));
             NodeId kids[] = {a, b};
             // The expected rects read the edges as left 4, top 2, right 6, bottom 3. Width 75 = 4
             // + 30 + 5 + 30 + 6, height 15 = 2 + 10 + 3, and the second child sits at 4 + 30 + 5
             // = 39. The root fits its content rather than the 500 available.
             return std::vector<NodeId>{t.add_node(row(5, {4, 2, 6, 3}), kids), a, b};
         },
         {500.0, 100.0},
         {{0, {0, 0, 75, 15}}, {1, {4, 2, 30, 10}}, {2, {39, 2, 30, 10}}}},
        {"stretched children take the inner width",
         [](Tree& t) {
             // With no width of its own, the child is stretched across the 300 less 20 padding on
             // each side: 260 wide at x 20.
             auto a = t.add_node(Style{.height = Dimension::points(10)});
             Style s = column(0, Edges::symmetric(20, 0));
             s.width = Dimension::percent(100);
             NodeId kids[] = {a};
             auto root = t.add_node(s, kids);
             return std::vector<NodeId>{root, a};
         },
         {300.0, 50.0},
         {{1, {20, 0, 260, 10}}}},
        {"maximum width clamps a stretched page",
         [](Tree& t) {
             Style page = column();
             // The page stretches toward the root's 1280 but is clamped to 1040. Both are 0 high
             // because nothing gives them content.
             page.max_width = Dimension::points(1040);
             auto p = t.add_node(page);
             Style s = column();
             s.width = Dimension::percent(100);
             NodeId kids[] = {p};
             return std::vector<NodeId>{t.add_node(s, kids), p};
         },
         {1280.0, 800.0},
         {{0, {0, 0, 1280, 0}}, {1, {0, 0, 1040, 0}}}},
        {"maximum width with centring",
         [](Tree& t) {
             Style page = column();
             page.max_width = Dimension::points(1040);
             // 100 percent of 1280 is clamped to 1040, and centring places the page at (1280 -
             // 1040) / 2 = 120.
             page.align_self = Align::center;
             page.width = Dimension::percent(100);
             page.height = Dimension::points(5);
             auto p = t.add_node(page);
             Style s = column();
             s.width = Dimension::points(1280);
             NodeId kids[] = {p};
             return std::vector<NodeId>{t.add_node(s, kids), p};
         },
         {},
         {{1, {120, 0, 1040, 5}}}},
        {"fixed 220 slot beside a growing label",
         [](Tree& t) {
             Style text;
             text.grow = 1;
             // The label grows into what the row leaves: 600 - 220 - 12 = 368. Centring its 16
             // height in the 32-high row puts it at y 8, and the slot starts at 368 + 12 = 380.
             auto l = t.add_leaf(text, label(100, 16));
             Style slot = fixed(220, 32);
             slot.shrink = 0;
             auto c = t.add_node(slot);
             Style r = row(12);
             r.width = Dimension::points(600);
             r.align_items = Align::center;
             NodeId kids[] = {l, c};
             return std::vector<NodeId>{t.add_node(r, kids), l, c};
         },
         {},
         {{0, {0, 0, 600, 32}}, {1, {0, 8, 368, 16}}, {2, {380, 0, 220, 32}}}},
        {"slot keeps 220 when the row is too narrow",
         [](Tree& t) {
             Style text;
             text.grow = 1;
             auto l = t.add_leaf(text, paragraph(6));
             Style slot = fixed(220, 32);
             // With shrink 0 the slot gives up none of its 220, so the paragraph, 300 wide on one
             // line, absorbs the whole overflow alone.
             slot.shrink = 0;
             auto c = t.add_node(slot);
             Style r = row();
             r.width = Dimension::points(320);
             // Align start keeps the slot 32 high instead of stretching it to the paragraph's 60.
             r.align_items = Align::start;
             NodeId kids[] = {l, c};
             return std::vector<NodeId>{t.add_node(r, kids), l, c};
         },
         {},
         // The paragraph shrinks to 100 and wraps two words a line: three lines.
         {{1, {0, 0, 100, 60}}, {2, {100, 0, 220, 32}}}},
        {"wrapped text height follows the width",
         [](Tree& t) {
             // At 200 wide the 10 words make 4 a line and 3 lines, so the leaf and the column's
             // automatic height are both 60.
             auto p = t.add_leaf(Style{}, paragraph(10));
             Style s = column();
             s.width = Dimension::points(200);
             NodeId kids[] = {p};
             return std::vector<NodeId>{t.add_node(s, kids), p};
         },
         {},
         {{0, {0, 0, 200, 60}}, {1, {0, 0, 200, 60}}}},
        {"narrower wrapped text grows taller",
         [](Tree& t) {
             auto p = t.add_leaf(Style{}, paragraph(10));
             // Padding 10 on each side leaves 100 wide: 2 words a line, 5 lines, 100 high.
             Style s = column(0, Edges::symmetric(10, 0));
             s.width = Dimension::points(120);
             NodeId kids[] = {p};
             return std::vector<NodeId>{t.add_node(s, kids), p};
         },
         {},
         {{1, {10, 0, 100, 100}}}},
        {"scroll content taller than its viewport",
         [](Tree& t) {
             std::vector<NodeId> ids;
             for (int i = 0; i < 5; ++i)
                 ids.push_back(t.add_node(Style{.height = Dimension::points(100)}));
             Style s = column(10);
             // Scrolling keeps the children at their own heights. The fifth starts at 4 × (100 +
             // 10) = 440, and the content measures 5 × 100 + 4 × 10 = 540 inside the 300 viewport.
             s.scroll = true;
             s.width = Dimension::points(200);
             s.height = Dimension::points(300);
             auto root = t.add_node(s, ids);
             return std::vector<NodeId>{root, ids[0], ids[4]};
         },
         {},
         {{0, {0, 0, 200, 300}}, {1, {0, 0, 200, 100}}, {2, {0, 440, 200, 100}}},
         Size{200, 540}},
        {"non-scrolling column shrinks its children instead",
         [](Tree& t) {
             std::vector<NodeId> ids;
             for (int i = 0; i < 3; ++i)
                 ids.push_back(t.add_node(Style{.height = Dimension::points(200)}));
             // Without scroll, three children of 200 must fit into 300. Each shrinks by the same
             // share to 100, so the third starts at y 200.
             Style s = column();
             s.width = Dimension::percent(100);
             s.height = Dimension::points(300);
             auto root = t.add_node(s, ids);
             return std::vector<NodeId>{root, ids[0], ids[2]};
         },
         {100.0, 300.0},
         {{1, {0, 0, 100, 100}}, {2, {0, 200, 100, 100}}}},
        {"percentages of the parent",
         [](Tree& t) {
             Style half;
             half.width = Dimension::percent(50);
             half.height = Dimension::percent(25);
             auto h = t.add_node(half);
             // Inside the padding the parent offers 400 by 200, so the child is 50% of 400 = 200
             // wide and 25% of 200 = 50 high, set at the padding corner (10, 10).
             Style s = column(0, Edges::all(10));
             s.width = Dimension::points(420);
             s.height = Dimension::points(220);
             s.align_items = Align::start;
             NodeId kids[] = {h};
             return std::vector<NodeId>{t.add_node(s, kids), h};
         },
         {},
         {{1, {10, 10, 200, 50}}}},
        {"grow shares free space and respects a maximum",
         [](Tree& t) {
             // Splitting 350 as 1:1:2 would give 87.5, 87.5 and 175. a stops at its maximum of 50,
             // and the remaining 300 splits 1:2 into 100 and 200. With no content, all three are 0
             // high.
             Style a;
             a.grow = 1;
             a.max_width = Dimension::points(50);
             Style b;
             b.grow = 1;
             Style c;
             c.grow = 2;
             auto x = t.add_node(a);
             auto y = t.add_node(b);
             auto z = t.add_node(c);
             Style r = row();
             r.width = Dimension::points(350);
             NodeId kids[] = {x, y, z};
             return std::vector<NodeId>{t.add_node(r, kids), x, y, z};
         },
         {},
         {{1, {0, 0, 50, 0}}, {2, {50, 0, 100, 0}}, {3, {150, 0, 200, 0}}}},
        {"shrink by basis and respect a minimum",
         [](Tree& t) {
             // Two bases of 300 overflow the 400 row by 200. An even share would leave 200 each,
             // but a may not go under 250, so a keeps 250 and b takes the remaining 150.
             Style a = fixed(300, 10);
             a.min_width = Dimension::points(250);
             auto x = t.add_node(a);
             auto y = t.add_node(fixed(300, 10));
             Style r = row();
             r.width = Dimension::points(400);
             NodeId kids[] = {x, y};
             return std::vector<NodeId>{t.add_node(r, kids), x, y};
         },
         {},
         {{1, {0, 0, 250, 10}}, {2, {250, 0, 150, 10}}}},
        {"cross alignment start, centre and end",
         [](Tree& t) {
             std::vector<NodeId> ids;
             // In a row 50 high, each child 10 high sits at y 0, (50 - 10) / 2 = 20 and 50 - 10 =
             // 40.
             for (Align a : {Align::start, Align::center, Align::end}) {
                 Style s = fixed(20, 10);
                 s.align_self = a;
                 ids.push_back(t.add_node(s));
             }
             Style r = row();
             r.height = Dimension::points(50);
             auto root = t.add_node(r, ids);
             return std::vector<NodeId>{root, ids[0], ids[1], ids[2]};
         },
         {},
         {{1, {0, 0, 20, 10}}, {2, {20, 20, 20, 10}}, {3, {40, 40, 20, 10}}}},
        {"auto cross size stretches siblings to the tallest",
         [](Tree& t) {
             auto tall = t.add_node(fixed(10, 40));
             // With no height of its own, plain stretches to the 40 of its taller sibling, which
             // also sets the row's automatic height. The root is 20 wide from its two children,
             // not the 100 available.
             auto plain = t.add_node(Style{.width = Dimension::points(10)});
             NodeId kids[] = {tall, plain};
             return std::vector<NodeId>{t.add_node(row(), kids), tall, plain};
         },
         {100.0, std::nullopt},
         {{0, {0, 0, 20, 40}}, {2, {10, 0, 10, 40}}}},
        {"minimum height beats a small content",
         [](Tree& t) {
             // Content of 30 by 12 plus 2 padding on each side gives 34 by 16. The minimum height
             // lifts it to 40, and align start keeps the width at 34.
             Style s = column(0, Edges::all(2));
             s.min_height = Dimension::points(40);
             auto l = t.add_leaf(s, label(30, 12));
             NodeId kids[] = {l};
             Style r = column();
             r.align_items = Align::start;
             return std::vector<NodeId>{t.add_node(r, kids), l};
         },
         {300.0, 300.0},
         {{1, {0, 0, 34, 40}}}},
    };
}

TEST(FlexLayout, ComputesRectanglesOfSmallTrees) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Tree tree;
        const std::vector<NodeId> ids = c.build(tree);
        tree.compute(ids.front(), c.available);
        for (const Expect& e : c.expected) {
            const Rect r = tree.layout(ids.at(e.node));
            EXPECT_DOUBLE_EQ(r.x, e.rect.x) << "node " << e.node;
            EXPECT_DOUBLE_EQ(r.y, e.rect.y) << "node " << e.node;
            EXPECT_DOUBLE_EQ(r.width, e.rect.width) << "node " << e.node;
            EXPECT_DOUBLE_EQ(r.height, e.rect.height) << "node " << e.node;
        }
        if (c.root_content) {
            EXPECT_EQ(tree.content_size(ids.front()), *c.root_content);
        }
    }
}

TEST(FlexLayout, MeasureSeesKnownWidthAndIndefiniteHeightInsideScroll) {
    std::vector<std::pair<KnownSize, AvailableSpace>> calls;
    Tree tree;
    // Records every call the layout makes. The width falls back to 10 only when no width is known.
    auto leaf = tree.add_leaf(Style{}, [&](KnownSize k, AvailableSpace a) {
        calls.emplace_back(k, a);
        return Size{k.width.value_or(10), 30};
    });
    Style s = column();
    s.scroll = true;
    s.width = Dimension::points(240);
    s.height = Dimension::points(100);
    NodeId kids[] = {leaf};
    auto root = tree.add_node(s, kids);
    tree.compute(root, {});
    ASSERT_FALSE(calls.empty());
    // Every call, not just the last, must see the column's 240 as a known width and no height
    // bound, because content inside a scroll container may be any height.
    for (const auto& [known, available] : calls) {
        EXPECT_EQ(known.width, 240.0);
        EXPECT_FALSE(available.height.has_value());
    }
    // The leaf keeps its measured 30 and is not stretched to the 100-high viewport.
    EXPECT_EQ(tree.layout(leaf), (Rect{0, 0, 240, 30}));
}

TEST(FlexLayout, WidgetRegistrationAndUnknownNodes) {
    Tree tree;
    int widget = 0;
    auto n = tree.add_node(fixed(5, 5));
    // node_of and widget then map between the attached pointer and the node, in both directions.
    tree.set_widget(n, &widget);
    tree.compute(n, {});
    EXPECT_EQ(tree.node_of(&widget), n);
    EXPECT_EQ(tree.widget(n), &widget);
    // Unknown lookups give empty answers instead of failing: kNoNode for a null pointer, and an
    // empty rect and no children for kNoNode.
    EXPECT_EQ(tree.node_of(nullptr), kNoNode);
    EXPECT_EQ(tree.layout(kNoNode), Rect{});
    EXPECT_TRUE(tree.children(kNoNode).empty());
}

TEST(FlexLayout, DeepNestingStaysCheapThroughTheMeasureCache) {
    int measured = 0;
    Tree tree;
    NodeId inner = tree.add_leaf(Style{}, [&](KnownSize k, AvailableSpace) {
        ++measured;
        return Size{k.width.value_or(10), 10};
    });
    // 24 levels alternate between column and row around one measured leaf. If each level measured
    // its child just twice without reusing results, the leaf would be measured 2^24 times, about
    // 16.8 million, so a count under 200 shows that results are reused.
    for (int depth = 0; depth < 24; ++depth) {
        NodeId kids[] = {inner};
        inner = tree.add_node(depth % 2 ? row() : column(), kids);
    }
    tree.compute(inner, {800.0, 600.0});
    EXPECT_LT(measured, 200);
}

}  // namespace
}  // namespace mirn::ui::layout
