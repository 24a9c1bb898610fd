/*
 * FakeWidget is a test double for the Widget contract. Each override returns a scripted answer
 * when its matching optional field is set, and otherwise defers to the Widget base default.
 * Counters record how often each operation was reached. Children are owned FakeWidgets visited
 * through visit_owned, so tests can build small trees and script any node through child().
 * take_control_invocation drains the queued deque before asking the base, and fake() is the
 * shorthand factory used to build trees.
 */
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/child_walk.hpp"
#include "toolkit/widget.hpp"

namespace mirn::toolkit::testing {

// A widget whose answers are set by the test and whose calls are counted. Keeps the contract's
// default for every operation it does not script.
class FakeWidget : public Widget {
  public:
    explicit FakeWidget(std::string name = "fake") : name_(std::move(name)) {}

    // Returns *this so calls chain, as in parent->add(a).add(b).
    FakeWidget& add(std::unique_ptr<FakeWidget> child) {
        children_.push_back(std::move(child));
        return *this;
    }
    // The cast relies on add accepting only FakeWidgets. at() throws std::out_of_range for an
    // index past the last child.
    FakeWidget& child(std::size_t index) { return static_cast<FakeWidget&>(*children_.at(index)); }

    // Scripted answers; none keeps the default.
    std::optional<bool> commit_answer;
    std::optional<bool> animation_answer;
    std::optional<bool> structure_dirty;
    std::optional<bool> redraw_answer;
    std::optional<bool> layout_dirty_answer;
    // The outer optional says whether an answer is scripted; an empty inner value is itself the
    // scripted answer "no deadline".
    std::optional<std::optional<Deadline>> deadline_answer;
    // Uses the same two levels: an unset outer value and a set but empty one both end in no
    // tooltip.
    std::optional<std::optional<std::string>> tooltip_text;
    std::optional<InvokeOutcome> invoke_answer;
    std::optional<StartOutcome> start_answer;
    // A set but empty value answers "no outcome" instead of deferring, so a routing parent moves
    // on to its next child.
    std::optional<std::optional<PollOutcome>> poll_answer;
    // Returned as is, with no fallback to the base.
    std::optional<AccessibilityNode> node;
    // Holds views only, so the strings they refer to must outlive the widget's use of this list.
    std::vector<std::string_view> operation_names;
    // Invocations handed out front first by take_control_invocation.
    std::deque<mirn::actions::ControlInvocation> queued;
    // The answer to every perform_action call, whatever the action or origin.
    bool performs = false;
    Rect rect;

    // Counters.
    mutable int commit_asks = 0;
    mutable int structure_asks = 0;
    int invoke_calls = 0;
    int start_calls = 0;
    int perform_calls = 0;
    int draw_calls = 0;
    int commits = 0;

    std::string_view type_name() const override { return "toolkit::testing::FakeWidget"; }
    std::string_view widget_name() const override { return name_; }
    void sync(SyncContext&) override {}
    LayoutNode build_layout(LayoutContext&) override { return {}; }
    void apply_layout(const ComputedLayout&, Point) override {}
    void draw(Canvas&, const DrawContext&) override { ++draw_calls; }
    EventFlow handle_event(const Event&, EventContext&) override { return EventFlow::Ignored; }
    Rect get_rect() const override { return rect; }

    void children(ChildVisitor visit) const override { visit_owned(children_, visit); }
    void children_mut(ChildVisitorMut visit) override { visit_owned(children_, visit); }

    bool needs_commit() const override {
        ++commit_asks;
        return commit_answer ? *commit_answer : Widget::needs_commit();
    }
    void on_commit() override {
        ++commits;
        Widget::on_commit();
    }
    bool needs_animation_frame() const override {
        return animation_answer ? *animation_answer : Widget::needs_animation_frame();
    }
    bool take_structure_dirty() override {
        ++structure_asks;
        // The scripted flag is one-shot: it is read and then cleared. The base flag is taken
        // first, so its own clearing always runs before the OR.
        bool own = structure_dirty.value_or(false);
        structure_dirty.reset();
        return Widget::take_structure_dirty() || own;
    }
    bool needs_redraw() const override {
        return redraw_answer ? *redraw_answer : Widget::needs_redraw();
    }
    bool is_layout_dirty() const override {
        return layout_dirty_answer ? *layout_dirty_answer : Widget::is_layout_dirty();
    }
    std::optional<Deadline> next_wake_deadline() const override {
        return deadline_answer ? *deadline_answer : Widget::next_wake_deadline();
    }
    std::optional<std::string_view> tooltip() const override {
        // The returned view points into tooltip_text, so it stays valid only while that field is
        // unchanged.
        if (!tooltip_text || !*tooltip_text) return std::nullopt;
        return std::string_view(**tooltip_text);
    }
    std::optional<AccessibilityNode> accessibility() const override { return node; }
    std::span<const std::string_view> resource_operation_names() const override {
        return operation_names;
    }
    bool perform_action(WidgetAction, const ActionValue&, ActionOrigin) override {
        ++perform_calls;
        return performs;
    }
    std::optional<mirn::actions::ControlInvocation> take_control_invocation() override {
        // Scripted invocations leave first, in order. The base is asked only once the deque is
        // empty.
        if (queued.empty()) return Widget::take_control_invocation();
        auto front = std::move(queued.front());
        queued.pop_front();
        return front;
    }
    InvokeOutcome invoke_resource_operation(mirn::actions::OperationKind kind,
                                            std::string_view name, std::string_view payload,
                                            const OperationOrigin& origin) override {
        ++invoke_calls;
        // The call is counted even when the answer is scripted, so a test can see whether routing
        // reached this widget.
        if (invoke_answer) return *invoke_answer;
        return Widget::invoke_resource_operation(kind, name, payload, origin);
    }
    StartOutcome start_resource_operation(mirn::actions::InvocationId id,
                                          mirn::actions::OperationKind kind, std::string_view name,
                                          std::string_view payload,
                                          const OperationOrigin& origin) override {
        // Counted before the scripted answer, as in invoke.
        ++start_calls;
        if (start_answer) return *start_answer;
        return Widget::start_resource_operation(id, kind, name, payload, origin);
    }
    std::optional<PollOutcome> poll_resource_operation(mirn::actions::InvocationId id, bool cancel,
                                                       const OperationOrigin& origin) override {
        if (poll_answer) return *poll_answer;
        return Widget::poll_resource_operation(id, cancel, origin);
    }

  private:
    std::string name_;
    std::vector<WidgetBox> children_;
};

inline std::unique_ptr<FakeWidget> fake(std::string name = "fake") {
    return std::make_unique<FakeWidget>(std::move(name));
}

}  // namespace mirn::toolkit::testing
