/*
 * Pins the default behaviour of Widget's virtual members on small FakeWidget trees built by
 * parent_of. It covers folds over children, leaf answers, how redraw, layout and damage follow the
 * children, hit testing, culling and walks that hand an operation on. Each test sets the
 * FakeWidget answer fields on chosen children, then calls the base implementation and compares the
 * result with a table of cases under SCOPED_TRACE. Several checks count how often each child was
 * asked. They fix not just the results but which children a fold visits and in what order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fake_widget.hpp"
#include "toolkit/child_walk.hpp"

namespace mirn::toolkit {
namespace {

using testing::fake;
using testing::FakeWidget;

// Builds a FakeWidget named "parent" with count children named child0, child1 and so on. With
// count 0 it is a leaf, which several cases use to reach the no-children defaults.
std::unique_ptr<FakeWidget> parent_of(std::size_t count) {
    auto parent = fake("parent");
    for (std::size_t i = 0; i < count; ++i) parent->add(fake("child" + std::to_string(i)));
    return parent;
}

// needs_commit must stop at the first true child, so first_true_asks shows 0 for every child after
// it. take_structure_dirty must ask each child exactly once even after finding a true one, because
// taking a child's mark also clears it.
TEST(WidgetFolds, FirstTrueStopsAtTheFirstTrueAndAskAllOrAsksEveryChild) {
    struct Case {
        const char* name;
        std::vector<bool> answers;
        bool expected;
        std::vector<int> first_true_asks;  // per child, for needs_commit
    };
    const Case cases[] = {
        {"no children", {}, false, {}},
        {"all false", {false, false, false}, false, {1, 1, 1}},
        {"first true", {true, false, true}, true, {1, 0, 0}},
        {"middle true", {false, true, false}, true, {1, 1, 0}},
        {"last true", {false, false, true}, true, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = parent_of(c.answers.size());
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            // One answer drives both folds, so a single expected value serves for both.
            parent->child(i).commit_answer = c.answers[i];
            parent->child(i).structure_dirty = c.answers[i];
        }
        parent->commit_asks = 0;

        // The qualified Widget:: call turns off virtual dispatch, so the base default runs instead
        // of FakeWidget's override. In "middle true", child 0 answers false, child 1 true, and
        // child 2 is never asked, giving asks {1, 1, 0}.
        EXPECT_EQ(parent->Widget::needs_commit(), c.expected);
        EXPECT_EQ(parent->Widget::take_structure_dirty(), c.expected);
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            EXPECT_EQ(parent->child(i).commit_asks, c.first_true_asks[i]) << "child " << i;
            EXPECT_EQ(parent->child(i).structure_asks, 1) << "child " << i;
            // Every mark was taken in that one pass.
            EXPECT_FALSE(parent->child(i).structure_dirty.has_value()) << "child " << i;
        }
        // A second take finds every child's mark cleared by the first, so it reports false even
        // where the first reported true.
        EXPECT_FALSE(parent->Widget::take_structure_dirty());
    }
}

// Deadlines order by seconds first and by nanoseconds only on a tie, so {2, 999'999'999} beats {3,
// 0}. Children with no deadline are skipped, and when none has one the fold yields nullopt.
TEST(WidgetFolds, EarliestDeadlineSkipsAbsentAnswersAndKeepsTheFirstOfEquals) {
    using Answer = std::optional<Deadline>;
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        Answer expected;
    };
    const Case cases[] = {
        {"no children", {}, std::nullopt},
        {"all absent", {std::nullopt, std::nullopt}, std::nullopt},
        {"none, 5 s, 3 s", {std::nullopt, Deadline{5, 0}, Deadline{3, 0}}, Deadline{3, 0}},
        {"equal deadlines", {Deadline{3, 7}, Deadline{3, 7}}, Deadline{3, 7}},
        {"nanoseconds decide",
         {Deadline{4, 900}, Deadline{4, 100}, Deadline{5, 0}},
         Deadline{4, 100}},
        {"seconds before nanoseconds",
         {Deadline{2, 999'999'999}, Deadline{3, 0}},
         Deadline{2, 999'999'999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = parent_of(c.answers.size());
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            parent->child(i).deadline_answer = c.answers[i];
        }
        EXPECT_EQ(parent->next_wake_deadline(), c.expected);
    }

    // Of two equal deadlines the one met first is kept, not replaced by the later child's.
    struct Tagged {
        Deadline at;
        int child;
    };
    auto parent = parent_of(3);
    parent->child(0).deadline_answer = Deadline{9, 0};
    parent->child(1).deadline_answer = Deadline{3, 0};
    parent->child(2).deadline_answer = Deadline{3, 0};
    std::optional<Tagged> kept;
    int index = 0;
    // Replays the fold by hand with a strict less-than. With deadlines of 9 s, 3 s and 3 s, child
    // 1 is kept because child 2's equal value does not replace it.
    parent->children([&](const Widget& child) {
        auto at = child.next_wake_deadline();
        if (at && (!kept || *at < kept->at)) kept = Tagged{*at, index};
        ++index;
        return Walk::Continue;
    });
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->child, 1);
    // The base fold must agree with that hand-made replay.
    EXPECT_EQ(parent->next_wake_deadline(), kept->at);
}

// The walk stops only when the mark has both a nonzero word and its flag set; either one alone is
// ignored. Otherwise the first child returning a value ends the walk: child 1 returns 2, so child
// 2 is never asked.
TEST(WidgetFolds, FirstPresentEndsAtTheStopMarkSetByAChild) {
    struct Query {
        StopMark mark;
        std::vector<int> asked;
    };
    struct Case {
        const char* name;
        StopMark set_by_first;  // what the first child writes into the mark
        std::optional<int> expected;
        std::vector<int> asked;
    };
    const Case cases[] = {
        {"mark never set", {0, false}, 2, {0, 1}},
        {"word and flag set", {7, true}, std::nullopt, {0}},
        {"flag without word", {0, true}, 2, {0, 1}},
        {"word without flag", {7, false}, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = parent_of(3);
        Query query;
        int index = 0;
        auto answer = first_present_until_stopped<int>(*parent, query.mark, [&](Widget&) {
            int me = index++;
            query.asked.push_back(me);
            // The first child writes the mark during its own visit, so the stop takes effect
            // before child 1 is asked. In "word and flag set" that leaves only {0} asked and no
            // answer.
            if (me == 0) query.mark = c.set_by_first;
            return me == 1 ? std::optional<int>(2) : std::nullopt;
        });
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(query.asked, c.asked);
    }

    // A mark set before the walk means no child is asked at all.
    auto parent = parent_of(2);
    StopMark already{1, true};
    int asked = 0;
    // The mark is checked before each child, the first included, so a mark set beforehand returns
    // nullopt without ever calling the lambda.
    auto answer = first_present_until_stopped<int>(*parent, already, [&](Widget&) {
        ++asked;
        return std::optional<int>(1);
    });
    EXPECT_FALSE(answer);
    EXPECT_EQ(asked, 0);
}

// The node's own bindings come first, then each child's subtree in order, depth first. Each node
// gives one binding per action, in the order it lists them.
TEST(WidgetFolds, ConcatenationKeepsOwnBindingsFirstThenEachChildInOrder) {
    auto node = [](std::optional<std::string> id, std::string label,
                   std::vector<WidgetAction> actions) {
        AccessibilityNode n;
        n.id = std::move(id);
        n.label = std::move(label);
        n.bounds = {1, 2, 3, 4};
        n.actions = std::move(actions);
        return n;
    };
    auto parent = parent_of(2);
    parent->node = node("settings.save", "Save", {WidgetAction::Click});
    parent->child(0).node =
        node(std::nullopt, "Volume", {WidgetAction::Increment, WidgetAction::Decrement});
    parent->child(1).add(fake("grandchild"));
    parent->child(1).child(0).node = node("", "Name", {WidgetAction::Focus});

    // A node with a nonempty id keys its bindings as id#action and is targeted by text. When the
    // id is absent (Volume) or empty (Name), the label takes the key's place and the target is the
    // node's bounds.
    std::vector<ControlActionBinding> expected = {
        {"settings.save#click", WidgetAction::Click, TextTarget{"settings.save"}},
        {"Volume#increment", WidgetAction::Increment, BoundsTarget{{1, 2, 3, 4}}},
        {"Volume#decrement", WidgetAction::Decrement, BoundsTarget{{1, 2, 3, 4}}},
        {"Name#focus", WidgetAction::Focus, BoundsTarget{{1, 2, 3, 4}}},
    };
    EXPECT_EQ(parent->control_action_bindings(), expected);
    EXPECT_TRUE(parent->has_action_control_bindings());
    // Only bindings by text count: a subtree reached by bounds alone has none.
    EXPECT_FALSE(parent->child(0).has_action_control_bindings());
    EXPECT_FALSE(parent->child(1).has_action_control_bindings());
}

// A FakeWidget with no children gets the leaf defaults. It reports redraw and layout work pending,
// and nothing to commit or animate. It has no deadline, context or invocation, and measures to
// zero whatever space is offered.
TEST(WidgetDefaults, PaneBeforeItsFirstLayoutAnswersAsALeaf) {
    FakeWidget pane("pane");
    pane.rect = {0, 0, 10, 20};
    EXPECT_TRUE(pane.needs_redraw());
    EXPECT_TRUE(pane.is_layout_dirty());
    EXPECT_TRUE(pane.layout_needs_measure());
    EXPECT_FALSE(pane.needs_commit());
    EXPECT_FALSE(pane.needs_animation_frame());
    EXPECT_FALSE(pane.take_structure_dirty());
    EXPECT_FALSE(pane.next_wake_deadline());
    EXPECT_FALSE(pane.action_context());
    EXPECT_FALSE(pane.take_control_invocation());
    EXPECT_FALSE(pane.poll_resource_operation({}, false, {}));
    EXPECT_EQ(pane.measure({100, 100}), (Size{0.0, 0.0}));
    EXPECT_FALSE(pane.perform_action_with_context(WidgetAction::Click, {}, "actor", {},
                                                  ActionOrigin::Automation));
    std::vector<Rect> damage;
    // collect_damage appends the widget's rectangle on each call without clearing the vector, so
    // two calls leave two copies.
    pane.collect_damage(damage);
    pane.collect_damage(damage);
    EXPECT_EQ(damage, (std::vector<Rect>{{0, 0, 10, 20}, {0, 0, 10, 20}}));
}

// With children, needs_redraw is true if any child needs it, and layout_needs_measure is true if
// any child's is. The parent's own layout flag is then ignored: "clean children" has it set, yet
// the result is false. A leaf always needs redraw and measures by its own flag.
TEST(WidgetDefaults, RedrawLayoutAndDamageFollowTheChildren) {
    struct Case {
        const char* name;
        std::vector<bool> child_redraw;
        bool expected_redraw;
        std::vector<bool> child_layout_dirty;
        bool own_layout_dirty;
        bool expected_needs_measure;
    };
    const Case cases[] = {
        {"clean children", {false, false}, false, {false, false}, true, false},
        {"one dirty child", {false, true}, true, {true, false}, false, true},
        {"leaf uses own layout flag", {}, true, {}, false, false},
        {"leaf dirty", {}, true, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = parent_of(c.child_redraw.size());
        parent->rect = {5, 5, 50, 50};
        parent->layout_dirty_answer = c.own_layout_dirty;
        for (std::size_t i = 0; i < c.child_redraw.size(); ++i) {
            parent->child(i).redraw_answer = c.child_redraw[i];
            parent->child(i).rect = {6, 6, 7, 7};
            // layout_needs_measure of a leaf child falls back to its own layout flag.
            parent->child(i).layout_dirty_answer = c.child_layout_dirty[i];
        }
        // In "one dirty child", child 1 redraws and child 0's layout flag is set, so both results
        // are true. The only damage is the parent's {5, 5, 50, 50}.
        EXPECT_EQ(parent->needs_redraw(), c.expected_redraw);
        EXPECT_EQ(parent->layout_needs_measure(), c.expected_needs_measure);
        std::vector<Rect> damage;
        parent->collect_damage(damage);
        // Children add no damage of their own: the parent's rectangle covers them.
        std::vector<Rect> expected;
        if (c.expected_redraw) expected.push_back({5, 5, 50, 50});
        EXPECT_EQ(damage, expected);
    }
}

// Matching goes by object identity, not content. stranger lies outside the tree and is not found,
// and the root does not count as its own descendant. A grandchild is reached through child 1.
TEST(WidgetDefaults, RevealFindsDescendantsByIdentityButNeverTheWidgetItself) {
    auto root = parent_of(2);
    root->child(1).add(fake("grandchild"));
    FakeWidget stranger("stranger");
    struct Case {
        const char* name;
        const Widget* target;
        bool expected;
    };
    const Case cases[] = {
        {"direct child", &root->child(0), true},
        {"grandchild", &root->child(1).child(0), true},
        {"itself", root.get(), false},
        {"outside the tree", &stranger, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(root->reveal_descendant(*c.target), c.expected);
    }
}

// The rectangle reads as left, top, right, bottom. A point hits when left <= x < right and top <=
// y < bottom, so (10, 25) hits and (30, 25) misses. NaN fails every comparison and so never hits,
// and an empty tooltip text counts the same as none.
TEST(WidgetDefaults, TooltipAtUsesTheHalfOpenHitTest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::optional<std::string> tooltip;
        Point point;
        bool hit;
    };
    const Case cases[] = {
        {"inside", "Help", {15, 25}, true},
        {"left edge", "Help", {10, 25}, true},
        {"top edge", "Help", {15, 20}, true},
        {"right edge", "Help", {30, 25}, false},
        {"bottom edge", "Help", {15, 40}, false},
        {"nan x", "Help", {nan, 25}, false},
        {"nan y", "Help", {15, nan}, false},
        {"empty tooltip", "", {15, 25}, false},
        {"no tooltip", std::nullopt, {15, 25}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWidget widget;
        widget.rect = {10, 20, 30, 40};
        widget.tooltip_text = c.tooltip;
        auto hit = widget.tooltip_at(c.point);
        ASSERT_EQ(hit.has_value(), c.hit);
        if (hit) {
            // A hit returns the widget's whole rectangle together with the text, not the point
            // that was tested.
            EXPECT_EQ(*hit, (TooltipHit{{10, 20, 30, 40}, "Help"}));
        }
    }
}

// Canvas whose drawing calls all do nothing, so draw_with_presence can run while only FakeWidget's
// draw_calls counter is observed.
class NullCanvas : public Canvas {
  public:
    void save() override {}
    void restore() override {}
    void translate(double, double) override {}
    void transform(const Transform&) override {}
    void clip(const Rect&) override {}
    void fill_rect(const Rect&, Color) override {}
    void fill_rounded_rect(const Rect&, double, Color) override {}
    void stroke_rounded_rect(const Rect&, double, double, Color) override {}
    void line(Point, Point, double, Color) override {}
};

// Supplies a default-constructed Theme and a scale of 1, which is all these draws ask of the
// context.
class PlainContext : public DrawContext {
  public:
    const Theme& theme() const override { return theme_; }
    double scale() const override { return 1.0; }

  private:
    Theme theme_;
};

// Without a visible rectangle the widget is drawn, even an empty one. Otherwise it must overlap
// with positive area: rectangles that only touch an edge, or have zero width or height, are
// culled. A NaN widget edge takes the visible edge. A NaN left edge on both sides still draws, but
// a NaN right edge on both sides does not.
TEST(WidgetDefaults, DrawWithPresenceCullsWidgetsOutsideTheVisibleRectangle) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Rect widget;
        std::optional<Rect> visible;
        bool drawn;
    };
    const Case cases[] = {
        {"no visible rectangle", {0, 0, 0, 0}, std::nullopt, true},
        {"inside", {10, 10, 20, 20}, Rect{0, 0, 100, 100}, true},
        {"overlapping", {90, 90, 120, 120}, Rect{0, 0, 100, 100}, true},
        {"touching the right edge", {100, 10, 120, 20}, Rect{0, 0, 100, 100}, false},
        {"touching the bottom edge", {10, 100, 20, 120}, Rect{0, 0, 100, 100}, false},
        {"entirely outside", {200, 200, 210, 210}, Rect{0, 0, 100, 100}, false},
        {"zero width inside", {10, 10, 10, 20}, Rect{0, 0, 100, 100}, false},
        {"zero height inside", {10, 10, 20, 10}, Rect{0, 0, 100, 100}, false},
        {"nan left edge takes the visible edge", {nan, 10, 20, 20}, Rect{0, 0, 100, 100}, true},
        {"nan right edge takes the visible edge", {10, 10, nan, 20}, Rect{0, 0, 100, 100}, true},
        {"nan left edges on both sides", {nan, 10, 20, 20}, Rect{nan, 0, 100, 100}, true},
        {"nan right edges on both sides", {10, 10, nan, 20}, Rect{0, 0, nan, 100}, false},
    };
    NullCanvas canvas;
    PlainContext context;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWidget widget;
        widget.rect = c.widget;
        widget.draw_with_presence(canvas, context, PresenceContext{c.visible});
        // draw_calls counts FakeWidget's draw: 1 means the default let it through, 0 means it was
        // culled.
        EXPECT_EQ(widget.draw_calls, c.drawn ? 1 : 0);
    }
}

// Every count is exactly 1, so the default walk visits each descendant once and never calls
// on_commit again on the widget it starts from. The root's single count comes from FakeWidget's
// own override.
TEST(WidgetDefaults, HandOnOperationsReachEveryDescendantButNotTheWidgetItself) {
    auto root = parent_of(2);
    root->child(0).add(fake("grandchild"));
    root->on_commit();  // FakeWidget counts its own call, then walks
    EXPECT_EQ(root->commits, 1);
    EXPECT_EQ(root->child(0).commits, 1);
    EXPECT_EQ(root->child(1).commits, 1);
    EXPECT_EQ(root->child(0).child(0).commits, 1);
}

// The default unites the names of the widget and its whole subtree. A name that appears at several
// levels shows up once in the result.
TEST(WidgetDefaults, ResourceOperationHandlersUniteTheSubtreeOnce) {
    auto root = parent_of(2);
    root->operation_names = {"settings.open-pane"};
    root->child(0).operation_names = {"settings.open-pane", "mirn.ui.control.invoke"};
    root->child(1).add(fake("grandchild"));
    root->child(1).child(0).operation_names = {"mirn.ui.control.invoke", "settings.action"};
    OperationNameSet expected{"settings.open-pane", "mirn.ui.control.invoke", "settings.action"};
    EXPECT_EQ(root->resource_operation_handlers(), expected);
}

// The default asks children in order and returns the first invocation it finds, so child 0's queue
// is drained before child 1 is touched. The loop ends once every queue is empty and the call
// returns nullopt.
TEST(WidgetDefaults, TakeControlInvocationDrainsTheFirstChildBeforeTheSecond) {
    auto root = parent_of(2);
    using mirn::actions::ControlInvocation;
    root->child(0).queued = {{"a", "1", {}}, {"a", "2", {}}};
    root->child(1).queued = {{"b", "1", {}}};
    std::vector<std::string> taken;
    while (auto invocation = root->take_control_invocation()) {
        taken.push_back(invocation->resource + invocation->action);
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"a1", "a2", "b1"}));
}

}  // namespace
}  // namespace mirn::toolkit
