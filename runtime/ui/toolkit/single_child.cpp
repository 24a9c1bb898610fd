/*
 * Forwards each widget duty of a one-child container to its child, acting as an empty widget when
 * there is none. Drawing passes through the overridable draw_child hook, and the structure mark
 * joins the container's own flag with the child's.
 */
#include "toolkit/single_child.hpp"

#include <utility>

namespace mirn::toolkit {

void SingleChild::set_child(WidgetBox child) {
    child_ = std::move(child);
    // Swaps before built_ is set need no rebuild mark.
    if (built_) structure_dirty_ = true;
}

void SingleChild::sync(SyncContext& context) {
    if (child_) child_->sync(context);
}

bool SingleChild::update() { return child_ && child_->update(); }

void SingleChild::draw(Canvas& canvas, const DrawContext& context) {
    if (child_) draw_child(*child_, canvas, context, {});
}

void SingleChild::draw_with_presence(Canvas& canvas, const DrawContext& context,
                                     const PresenceContext& presence) {
    // Culling tests this container's rect, so a culled container skips its child entirely.
    if (!child_ || (presence.visible && is_culled(rect_, *presence.visible))) return;
    draw_child(*child_, canvas, context, presence);
}

void SingleChild::draw_child(Widget& child, Canvas& canvas, const DrawContext& context,
                             const PresenceContext& presence) {
    child.draw_with_presence(canvas, context, presence);
}

EventFlow SingleChild::handle_event(const Event& event, EventContext& context) {
    return child_ ? child_->handle_event(event, context) : EventFlow::Ignored;
}

void SingleChild::children(ChildVisitor visit) const {
    if (child_) visit(*child_);
}

void SingleChild::children_mut(ChildVisitorMut visit) {
    if (child_) visit(*child_);
}

bool SingleChild::take_structure_dirty() {
    const bool own = std::exchange(structure_dirty_, false);
    // Kept apart from the return's ||, so the child's mark is cleared even when the own one was
    // set.
    const bool child = child_ && child_->take_structure_dirty();
    return own || child;
}

void SingleChild::mark_drawn() {
    if (child_) child_->mark_drawn();
}

}  // namespace mirn::toolkit
