/*
 * Keeps one child in a vertical viewport and shifts it up by a scroll offset. The offset moves
 * through scroll_to, scroll_by, hold_by and reveal_at, and each marks the view as scrolled (for
 * redraw and damage) and as needing layout. apply_layout then fits the offset to the measured
 * content height, a kept offset and any hold past an end. It places the child at the viewport's
 * top minus the offset. Drawing clips the child to the viewport and adds a thumb when the content
 * overflows. Events go to the child first; what it leaves drives focus and scrolling.
 */
#include "ui/widget/scrollable.hpp"

#include <algorithm>
#include <cmath>

#include "ui/draw/cairo_canvas.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::widget {
namespace {

// Thumb geometry in layout units: a bar 4 wide, inset 3 from the right, top and bottom edges, and
// never shorter than 24 however tall the content is.
constexpr double kThumbWidth = 4.0;
constexpr double kThumbMargin = 3.0;
constexpr double kThumbMinLength = 24.0;

bool inside(const mirn::toolkit::Rect& r, mirn::toolkit::Point p) {
    return mirn::toolkit::contains(r, p);
}

}  // namespace

// A column that grows and shrinks with its parent. Its zero minimum height lets the layout make it
// shorter than its content, and max_offset measures that overflow.
Scrollable::Scrollable() {
    style_.direction = layout::Direction::column;
    style_.scroll = true;
    style_.grow = 1.0;
    style_.shrink = 1.0;
    style_.min_height = layout::Dimension::points(0);
}

// A new child starts at the top, not held. Once the view has been built, the layout tree still
// holds the old child's node, so the structure is marked dirty for take_structure_dirty to report.
Scrollable& Scrollable::with_child(std::unique_ptr<mirn::toolkit::Widget> child) {
    child_ = std::move(child);
    offset_ = 0.0;
    held_ = false;
    if (built_) structure_dirty_ = true;
    return *this;
}

Scrollable& Scrollable::with_accessible_id(std::string id) {
    accessible_id_ = std::move(id);
    return *this;
}

// Content height minus viewport height, never negative. Example: content 1000 tall in a view 400
// tall gives 600; content 300 tall gives 0.
double Scrollable::max_offset() const { return std::max(0.0, content_.height - rect_.height()); }

// Non-finite, zero and negative values are ignored, so the top stays the default. The kept offset
// is applied at each layout until the content is tall enough to reach it.
Scrollable& Scrollable::keep_offset(double y) {
    if (std::isfinite(y) && y > 0.0) kept_offset_ = y;
    return *this;
}

// Unlike keep_offset, the offset is set at once and may lie outside 0 to max_offset. foot_room_ is
// cleared so that the next apply_layout measures the room against the content it lays out.
Scrollable& Scrollable::keep_held(double y) {
    if (!std::isfinite(y)) return *this;
    kept_offset_.reset();
    offset_ = y;
    held_ = true;
    foot_room_.reset();
    return *this;
}

// Moves by dy without clamping, so the offset may go below 0 or past max_offset, and held_ records
// whether it did. Example: max 600, offset 590, dy 30 gives offset 620, held, with a foot room of
// 20.
bool Scrollable::hold_by(double dy) {
    if (!std::isfinite(dy) || dy == 0.0) return false;
    kept_offset_.reset();
    offset_ += dy;
    held_ = offset_ < 0.0 || offset_ > max_offset();
    foot_room_ = std::max(0.0, offset_ - max_offset());
    scrolled_ = true;
    relayout_ = true;
    return true;
}

bool Scrollable::scroll_by(double dy) {
    // When the view is not held, or the step is not finite, this is a plain clamped scroll that
    // also drops any hold.
    if (!held_ || !std::isfinite(dy)) return scroll_to(offset_ + dy);
    kept_offset_.reset();
    // The clamp range widens to take in the current offset, so a step back toward the content uses
    // up the room, while a step further is stopped where the view stands. Example: max 600, offset
    // 620: dy 48 stays at 620 and moves nothing; dy -48 gives 572, no longer held.
    const double to =
        std::clamp(offset_ + dy, std::min(0.0, offset_), std::max(max_offset(), offset_));
    // held_ and foot_room_ are updated before the no-move check, so they follow the current
    // max_offset even when the offset stays.
    held_ = to < 0.0 || to > max_offset();
    foot_room_ = std::max(0.0, to - max_offset());
    if (to == offset_) return false;
    offset_ = to;
    scrolled_ = true;
    relayout_ = true;
    return true;
}

bool Scrollable::scroll_to(double y) {
    // Every call drops a hold and a kept offset, even one that moves nothing.
    kept_offset_.reset();
    held_ = false;
    // NaN keeps the current offset and so reports no change; infinities clamp to 0 or to
    // max_offset.
    const double clamped = std::isnan(y) ? offset_ : std::clamp(y, 0.0, max_offset());
    if (clamped == offset_) return false;
    offset_ = clamped;
    scrolled_ = true;
    relayout_ = true;
    return true;
}

void Scrollable::sync(mirn::toolkit::SyncContext& context) {
    if (child_) child_->sync(context);
}

bool Scrollable::update() { return child_ && child_->update(); }

// Adds the view as a node whose only child is the child's node. Without a layout session nothing
// is built and an empty node is returned. built_ tells with_child that a later swap changes the
// tree.
mirn::toolkit::LayoutNode Scrollable::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    std::vector<mirn::toolkit::LayoutNode> nodes;
    if (child_) nodes.push_back(child_->build_layout(context));
    node_ = session->add_node(style_, nodes);
    session->register_widget(node_, *this);
    built_ = true;
    return node_;
}

void Scrollable::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                              mirn::toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(layout);
    if (session == nullptr) return;
    const mirn::toolkit::Rect rect = session->place(node_, origin);
    // A moved or resized viewport counts as a scroll, so the whole view is damaged and redrawn.
    if (rect != rect_) scrolled_ = true;
    rect_ = rect;
    content_ = session->content_size(node_);
    // A kept offset is applied each layout and dropped only once max_offset reaches it. Until then
    // the clamp below shows the content's end. Example: kept 800 with max 300 shows 300; after the
    // content grows to a max of 900, it shows 800 and the kept offset is dropped.
    if (kept_offset_) {
        offset_ = *kept_offset_;
        if (max_offset() >= *kept_offset_) kept_offset_.reset();
    }
    // Content that shrank pulls the view back inside it, unless the view holds a control in
    // place past its end.
    if (held_) {
        // With no recorded room (after keep_held), the room is the overshoot past max_offset in
        // this layout. The offset then stays within that room past the end. Example: room 20,
        // offset 620; when the content shrinks to a max of 500, the offset becomes 520.
        if (!foot_room_) foot_room_ = std::max(0.0, offset_ - max_offset());
        offset_ = std::min(offset_, max_offset() + *foot_room_);
        held_ = offset_ < 0.0 || offset_ > max_offset();
    } else {
        offset_ = std::clamp(offset_, 0.0, max_offset());
    }
    relayout_ = false;
    // The child is placed at the viewport's top minus the offset, so its rectangles are in screen
    // coordinates; reveal_descendant converts from them.
    if (child_) child_->apply_layout(layout, {rect_.x0, rect_.y0 - offset_});
}

void Scrollable::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw_with_presence(canvas, context, {});
}

void Scrollable::draw_with_presence(mirn::toolkit::Canvas& canvas,
                                    const mirn::toolkit::DrawContext& context,
                                    const mirn::toolkit::PresenceContext& presence) {
    // The child's presence is built from the viewport and limited to the outer visible part, so
    // nested content outside either can be culled.
    if (culled(rect_, presence)) return;
    mirn::toolkit::PresenceContext inner{rect_};
    if (presence.visible) inner.visible = mirn::toolkit::visible_part(rect_, *presence.visible);
    // The clip is saved and restored around the child alone, so the thumb drawn after it is not
    // clipped and the clip does not leak into later drawing.
    canvas.save();
    canvas.clip(rect_);
    if (child_) child_->draw_with_presence(canvas, context, inner);
    canvas.restore();

    // There is no thumb when the content fits. The thumb also needs a Cairo canvas and the frame's
    // theme.
    const double overflow = max_offset();
    if (overflow <= 0.0) return;
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    if (cairo == nullptr || frame == nullptr) return;
    // The length is the viewport's share of the content applied to the track, with a floor of 24;
    // the content height is floored at 1 so it never divides by zero. Example: view 400, content
    // 1000: track 394, length 157.6; at offset 300 of 600, y is y0 + 3 + 236.4 × 0.5 = y0 + 121.2.
    const double track = rect_.height() - 2 * kThumbMargin;
    const double length =
        std::max(kThumbMinLength, track * rect_.height() / std::max(content_.height, 1.0));
    // A held offset past either end draws the thumb at that end.
    const double shown = std::clamp(offset_, 0.0, overflow);
    const double y = rect_.y0 + kThumbMargin + (track - length) * (shown / overflow);
    const double x1 = rect_.x1 - kThumbMargin;
    cairo->fill_rounded_rect({x1 - kThumbWidth, y, x1, y + length}, kThumbWidth / 2.0,
                             frame->mirn_theme().colors.text_muted.with_alpha(0.45F));
}

mirn::toolkit::EventFlow Scrollable::handle_event(const mirn::toolkit::Event& event,
                                                  mirn::toolkit::EventContext& context) {
    // Pointer events outside the view never reach content scrolled out of sight.
    const mirn::toolkit::Point* at = nullptr;
    // Only presses and wheel steps carry a position here; other events count as inside.
    if (const auto* e = std::get_if<mirn::toolkit::PointerPressed>(&event)) at = &e->position;
    if (const auto* e = std::get_if<mirn::toolkit::WheelScrolled>(&event)) at = &e->position;
    const bool outside = at != nullptr && !inside(rect_, *at);
    // The child sees the event first, unless the pointer is outside the viewport.
    if (child_ && !outside &&
        child_->handle_event(event, context) == mirn::toolkit::EventFlow::Consumed) {
        return mirn::toolkit::EventFlow::Consumed;
    }
    if (std::holds_alternative<mirn::toolkit::PointerPressed>(event) && !outside && at != nullptr) {
        // A click on the view that nothing inside took gives it the keyboard for scrolling;
        // taking the click keeps an enclosing scroll view from claiming the focus after it.
        if (focused_) return mirn::toolkit::EventFlow::Ignored;
        context.request_focus(*this);
        return mirn::toolkit::EventFlow::Consumed;
    }
    bool moved = false;
    if (const auto* wheel = std::get_if<mirn::toolkit::WheelScrolled>(&event)) {
        // The sign is flipped: a positive wheel dy moves toward the top, by 48 units per notch.
        if (!outside) moved = scroll_by(-wheel->dy * kWheelStep);
    } else if (const auto* key = std::get_if<mirn::toolkit::KeyPressed>(&event); key && focused_) {
        // Keys scroll only while the view has focus. A page is 90% of the viewport: 360 for a view
        // 400 tall.
        switch (key->key) {
            case mirn::toolkit::Key::Up:
                moved = scroll_by(-kKeyStep);
                break;
            case mirn::toolkit::Key::Down:
                moved = scroll_by(kKeyStep);
                break;
            case mirn::toolkit::Key::PageUp:
                moved = scroll_by(-rect_.height() * kPageShare);
                break;
            case mirn::toolkit::Key::PageDown:
            case mirn::toolkit::Key::Space:
                moved = scroll_by(rect_.height() * kPageShare);
                break;
            case mirn::toolkit::Key::Home:
                // Home and End go through scroll_to, so they drop any hold.
                moved = scroll_to(0.0);
                break;
            case mirn::toolkit::Key::End:
                moved = scroll_to(max_offset());
                break;
            default:
                break;
        }
    }
    // Only a real move consumes the event, so a wheel step at an end stays unconsumed for an
    // enclosing view.
    if (!moved) return mirn::toolkit::EventFlow::Ignored;
    context.request_layout();
    context.request_redraw();
    return mirn::toolkit::EventFlow::Consumed;
}

void Scrollable::children(mirn::toolkit::ChildVisitor visit) const {
    if (child_) visit(*child_);
}

void Scrollable::children_mut(mirn::toolkit::ChildVisitorMut visit) {
    if (child_) visit(*child_);
}

// Returns true when the target is the child or lies inside it. A scroll view inside the child has
// brought the target into its own view first, and this one then scrolls it in.
bool Scrollable::reveal_descendant(const mirn::toolkit::Widget& target) {
    if (!child_) return false;
    if (child_.get() != &target && !child_->reveal_descendant(target)) return false;
    // The target's rectangle is where the last layout put it, at the current offset.
    // The margin leaves room for the focus ring a control draws outside its rectangle.
    const mirn::toolkit::Rect r = target.get_rect();
    // Screen y is turned into content y (minus the view's top, plus the offset), widened by the
    // margin. Example: view at y 100, height 400, offset 200; a target at 600 to 640 gives top 692
    // and bottom 748; 748 > 600, so the view scrolls to min(692, 348) = 348.
    const double top = r.y0 - kRevealMargin - rect_.y0 + offset_;
    const double bottom = r.y1 + kRevealMargin - rect_.y0 + offset_;
    if (top < offset_) {
        reveal_at(top);
    } else if (bottom > offset_ + rect_.height()) {
        reveal_at(std::min(top, bottom - rect_.height()));
    }
    return true;
}

void Scrollable::reveal_at(double y) {
    if (!held_) {
        scroll_to(y);
        return;
    }
    // The room a held view shows past an end of the content stays while something is brought
    // into view: the person has not scrolled, and the control held in place is still by the
    // pointer. Only as much of the room goes as the target needs.
    const double to = std::clamp(y, std::min(0.0, offset_), std::max(max_offset(), offset_));
    if (to == offset_) return;
    offset_ = to;
    held_ = offset_ < 0.0 || offset_ > max_offset();
    foot_room_ = std::max(0.0, offset_ - max_offset());
    scrolled_ = true;
    relayout_ = true;
}

bool Scrollable::take_structure_dirty() {
    bool dirty = structure_dirty_;
    structure_dirty_ = false;
    // The child is asked even when this view is already dirty, so its flag is cleared too.
    if (child_) dirty = child_->take_structure_dirty() || dirty;
    return dirty;
}

bool Scrollable::needs_redraw() const { return scrolled_ || (child_ && child_->needs_redraw()); }

// A scroll damages the whole viewport. Otherwise the child's damage is trimmed to the viewport,
// and empty pieces are dropped.
void Scrollable::collect_damage(std::vector<mirn::toolkit::Rect>& damage) const {
    if (scrolled_) {
        damage.push_back(rect_);
        return;
    }
    if (!child_) return;
    std::vector<mirn::toolkit::Rect> inner;
    child_->collect_damage(inner);
    for (const mirn::toolkit::Rect& r : inner) {
        const mirn::toolkit::Rect part = mirn::toolkit::visible_part(r, rect_);
        if (part.width() > 0.0 && part.height() > 0.0) damage.push_back(part);
    }
}

void Scrollable::mark_drawn() {
    // Only scrolled_ is cleared here; relayout_ is cleared by apply_layout.
    scrolled_ = false;
    if (child_) child_->mark_drawn();
}

bool Scrollable::is_layout_dirty() const {
    // Also dirty until the view has first been placed.
    return relayout_ || never_laid_out(rect_) || (child_ && child_->is_layout_dirty());
}

bool Scrollable::layout_needs_measure() const {
    // A scroll asked for in code (not by an event, which asks the loop itself) moves the content.
    if (relayout_) return true;
    // Without a child, the view needs measuring whenever its layout is dirty.
    return child_ ? child_->layout_needs_measure() : is_layout_dirty();
}

}  // namespace mirn::ui::widget
