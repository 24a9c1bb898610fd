/*
 * Implements Line, the shared body of rows and columns. It owns its children in order and passes
 * sync, update, layout, drawing, events and dirty queries through them. build_layout builds every
 * child's node first. It then builds the line's own node from a copy of its style, with the
 * cross-axis alignment resolved from the stored code, and registers the line with the layout
 * session. apply_layout places the line and gives each child the line's top-left corner as its
 * origin.
 */
#include "mirn_ui/widget/line.hpp"

#include "mirn_ui/layout/session.hpp"
#include "mirn_ui/widget/geometry.hpp"
#include "toolkit-bindings/child_walk.hpp"

namespace mirn::ui::widget {
namespace {

// Maps a cross-axis code to an alignment. kUnset or any other unknown code yields the fallback, so
// kAlignEnd (2) gives end while 255 gives the line's default.
layout::Align align_of(std::uint8_t code, layout::Align fallback) {
    switch (code) {
        case Line::kAlignStart:
            return layout::Align::start;
        case Line::kAlignCenter:
            return layout::Align::center;
        case Line::kAlignEnd:
            return layout::Align::end;
        case Line::kAlignStretch:
            return layout::Align::stretch;
        default:
            return fallback;
    }
}

}  // namespace

Line::Line(layout::Direction direction, layout::Align default_cross)
    : default_cross_(default_cross) {
    style_.direction = direction;
    // A line may be narrower than its content: its texts wrap or shrink instead of spilling.
    style_.min_width = layout::Dimension::points(0);
}

Line& Line::push(std::unique_ptr<toolkit::Widget> child) {
    // A null child is dropped, so children_ never holds null and the loops below dereference
    // without checking.
    if (!child) return *this;
    children_.push_back(std::move(child));
    if (built_) structure_dirty_ = true;
    return *this;
}

Line& Line::with_spacing(double spacing) {
    style_.gap = spacing;
    return *this;
}

Line& Line::with_padding(layout::Edges padding) {
    style_.padding = padding;
    return *this;
}

Line& Line::with_cross_align(std::uint8_t code) {
    cross_align_ = code;
    return *this;
}

void Line::sync(toolkit::SyncContext& context) {
    for (auto& child : children_) child->sync(context);
}

bool Line::update() {
    bool again = false;
    // Each child's update runs before the OR, so every child gets its turn even after one has
    // asked for another.
    for (auto& child : children_) again = child->update() || again;
    return again;
}

toolkit::LayoutNode Line::build_layout(toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    std::vector<toolkit::LayoutNode> nodes;
    nodes.reserve(children_.size());
    for (auto& child : children_) nodes.push_back(child->build_layout(context));
    // The copy keeps the alignment choice out of style_, so the stored code is resolved afresh on
    // each build.
    layout::Style style = style_;
    style.align_items = align_of(cross_align_, default_cross_);
    node_ = session->add_node(style, nodes);
    session->register_widget(node_, *this);
    built_ = true;
    return node_;
}

void Line::apply_layout(const toolkit::ComputedLayout& layout, toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(layout);
    if (session == nullptr) return;
    rect_ = session->place(node_, origin);
    for (auto& child : children_) child->apply_layout(layout, {rect_.x0, rect_.y0});
}

void Line::draw_children(toolkit::Canvas& canvas, const toolkit::DrawContext& context,
                         const toolkit::PresenceContext& presence) {
    for (auto& child : children_) child->draw_with_presence(canvas, context, presence);
}

// Plain draw has no presence to cull with, so it always paints and passes an empty presence down.
void Line::draw(toolkit::Canvas& canvas, const toolkit::DrawContext& context) {
    draw_background(canvas, context);
    draw_children(canvas, context, {});
}

void Line::draw_with_presence(toolkit::Canvas& canvas, const toolkit::DrawContext& context,
                              const toolkit::PresenceContext& presence) {
    if (culled(rect_, presence)) return;
    draw_background(canvas, context);
    draw_children(canvas, context, presence);
}

toolkit::EventFlow Line::handle_event(const toolkit::Event& event, toolkit::EventContext& context) {
    for (auto& child : children_) {
        // Children are offered the event in order. The first to consume it ends the walk, and
        // later children never see it.
        if (child->handle_event(event, context) == toolkit::EventFlow::Consumed) {
            return toolkit::EventFlow::Consumed;
        }
    }
    return toolkit::EventFlow::Ignored;
}

void Line::children(toolkit::ChildVisitor visit) const {
    toolkit::visit_owned(children_, [&](const toolkit::Widget& w) { return visit(w); });
}

void Line::children_mut(toolkit::ChildVisitorMut visit) {
    toolkit::visit_owned(children_, [&](toolkit::Widget& w) { return visit(w); });
}

bool Line::take_structure_dirty() {
    bool dirty = structure_dirty_;
    structure_dirty_ = false;
    // Each child is asked before the OR so that every child's flag is cleared in the same call.
    for (auto& child : children_) dirty = child->take_structure_dirty() || dirty;
    return dirty;
}

bool Line::needs_redraw() const {
    for (const auto& child : children_) {
        if (child->needs_redraw()) return true;
    }
    return false;
}

void Line::collect_damage(std::vector<toolkit::Rect>& damage) const {
    // A line paints nothing of its own, so its children's damage is exact.
    for (const auto& child : children_) child->collect_damage(damage);
}

void Line::mark_drawn() {
    for (auto& child : children_) child->mark_drawn();
}

bool Line::is_layout_dirty() const {
    // A line that was never built, or never placed since, needs layout whatever its children say.
    if (!built_ || never_laid_out(rect_)) return true;
    for (const auto& child : children_) {
        if (child->is_layout_dirty()) return true;
    }
    return false;
}

}  // namespace mirn::ui::widget
