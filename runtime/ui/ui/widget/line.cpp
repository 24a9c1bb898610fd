/*
 * Lays out owned children along one axis through the layout session and forwards every other
 * widget call (sync, update, drawing, events, damage, dirty flags) to the children in insertion
 * order. build_layout records the line's node and sets built_. apply_layout then places that node
 * and hands the line's top-left corner to each child as its origin, so build_layout must run first
 * in each pass. Changes to the child list after the first build raise structure_dirty_, which
 * take_structure_dirty reports and clears together with the children's own flags.
 */
#include "ui/widget/line.hpp"

#include <algorithm>

#include "toolkit/child_walk.hpp"
#include "ui/layout/session.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::widget {
namespace {

// Maps a cross-alignment code to a layout alignment. kUnset and any other unknown code yield
// fallback, which is the default the subclass passed to the constructor.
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

// A null child is ignored and the line comes back unchanged. Before the first build_layout there
// is no layout to invalidate, so the structure flag is only raised once built_ is set.
Line& Line::push(std::unique_ptr<mirn::toolkit::Widget> child) {
    if (!child) return *this;
    children_.push_back(std::move(child));
    if (built_) structure_dirty_ = true;
    return *this;
}

Line& Line::insert(std::size_t index, std::unique_ptr<mirn::toolkit::Widget> child) {
    if (!child) return *this;
    // Clamping turns an out-of-range index into an append: with three children, index 7 becomes 3,
    // which is end().
    const auto at = children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size()));
    children_.insert(at, std::move(child));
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

void Line::sync(mirn::toolkit::SyncContext& context) {
    for (auto& child : children_) child->sync(context);
}

bool Line::update() {
    bool again = false;
    // The child's update runs before the OR, so every child still gets its turn after an earlier
    // one has already asked for another.
    for (auto& child : children_) again = child->update() || again;
    return again;
}

mirn::toolkit::LayoutNode Line::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    // Without a session no node is built and built_ stays false, so is_layout_dirty keeps
    // reporting true.
    if (session == nullptr) return {};
    std::vector<mirn::toolkit::LayoutNode> nodes;
    nodes.reserve(children_.size());
    for (auto& child : children_) nodes.push_back(child->build_layout(context));
    // align_items is resolved on a copy each pass, so a later with_cross_align takes effect at the
    // next build without altering the stored style.
    layout::Style style = style_;
    style.align_items = align_of(cross_align_, default_cross_);
    node_ = session->add_node(style, nodes);
    session->register_widget(node_, *this);
    built_ = true;
    return node_;
}

void Line::apply_layout(const mirn::toolkit::ComputedLayout& layout, mirn::toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(layout);
    if (session == nullptr) return;
    rect_ = session->place(node_, origin);
    // Every child is given the line's placed top-left corner as its origin.
    for (auto& child : children_) child->apply_layout(layout, {rect_.x0, rect_.y0});
}

void Line::draw_children(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context,
                         const mirn::toolkit::PresenceContext& presence) {
    for (auto& child : children_) child->draw_with_presence(canvas, context, presence);
}

void Line::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw_background(canvas, context);
    draw_children(canvas, context, {});
}

void Line::draw_with_presence(mirn::toolkit::Canvas& canvas,
                              const mirn::toolkit::DrawContext& context,
                              const mirn::toolkit::PresenceContext& presence) {
    // A culled line skips its background and all its children.
    if (culled(rect_, presence)) return;
    draw_background(canvas, context);
    draw_children(canvas, context, presence);
}

mirn::toolkit::EventFlow Line::handle_event(const mirn::toolkit::Event& event,
                                            mirn::toolkit::EventContext& context) {
    for (auto& child : children_) {
        // Children are offered the event in insertion order, and the first one to consume it ends
        // the walk, so later children never see it.
        if (child->handle_event(event, context) == mirn::toolkit::EventFlow::Consumed) {
            return mirn::toolkit::EventFlow::Consumed;
        }
    }
    return mirn::toolkit::EventFlow::Ignored;
}

void Line::children(mirn::toolkit::ChildVisitor visit) const {
    mirn::toolkit::visit_owned(children_, [&](const mirn::toolkit::Widget& w) { return visit(w); });
}

void Line::children_mut(mirn::toolkit::ChildVisitorMut visit) {
    mirn::toolkit::visit_owned(children_, [&](mirn::toolkit::Widget& w) { return visit(w); });
}

bool Line::take_structure_dirty() {
    bool dirty = structure_dirty_;
    structure_dirty_ = false;
    // Each child's flag is taken even when the line's own flag is already set, so one call clears
    // every flag in the subtree.
    for (auto& child : children_) dirty = child->take_structure_dirty() || dirty;
    return dirty;
}

bool Line::needs_redraw() const {
    for (const auto& child : children_) {
        if (child->needs_redraw()) return true;
    }
    return false;
}

void Line::collect_damage(std::vector<mirn::toolkit::Rect>& damage) const {
    // A line paints nothing of its own, so its children's damage is exact.
    for (const auto& child : children_) child->collect_damage(damage);
}

void Line::mark_drawn() {
    for (auto& child : children_) child->mark_drawn();
}

bool Line::is_layout_dirty() const {
    // Stays true until the first build_layout and while the rect was never laid out; after that
    // the line is dirty only when a child is.
    if (!built_ || never_laid_out(rect_)) return true;
    for (const auto& child : children_) {
        if (child->is_layout_dirty()) return true;
    }
    return false;
}

}  // namespace mirn::ui::widget
