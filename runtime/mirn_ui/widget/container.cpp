/*
 * Implements Container, which passes sync, drawing, events, child visits and drawn marks on to its
 * single child when it has one. Layout runs in two steps. build_layout adds the child's node
 * before the container's own and registers the container with the layout session. apply_layout
 * then places the container and hands its top-left corner to the child as its origin. Replacing
 * the child after a build raises a structure flag that take_structure_dirty reports once.
 */
#include "mirn_ui/widget/container.hpp"

#include "mirn_ui/layout/session.hpp"
#include "mirn_ui/widget/geometry.hpp"

namespace mirn::ui::widget {

Container::Container(layout::Style style) : style_(style) {}

Container& Container::with_child(std::unique_ptr<toolkit::Widget> child) {
    child_ = std::move(child);
    // Before the first build the new child is just picked up. After it, the session still holds
    // the old child's node, so a rebuild is asked for.
    if (built_) structure_dirty_ = true;
    return *this;
}

Container& Container::with_hidden_from_accessibility(bool hidden) {
    hidden_from_accessibility_ = hidden;
    return *this;
}

void Container::sync(toolkit::SyncContext& context) {
    if (child_) child_->sync(context);
}

toolkit::LayoutNode Container::build_layout(toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    // Without a layout session nothing is built, and built_ stays false.
    if (session == nullptr) return {};
    std::vector<toolkit::LayoutNode> nodes;
    if (child_) nodes.push_back(child_->build_layout(context));
    node_ = session->add_node(style_, nodes);
    session->register_widget(node_, *this);
    built_ = true;
    return node_;
}

void Container::apply_layout(const toolkit::ComputedLayout& layout, toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(layout);
    if (session == nullptr) return;
    rect_ = session->place(node_, origin);
    if (child_) child_->apply_layout(layout, {rect_.x0, rect_.y0});
}

void Container::draw(toolkit::Canvas& canvas, const toolkit::DrawContext& context) {
    if (child_) child_->draw_with_presence(canvas, context, {});
}

void Container::draw_with_presence(toolkit::Canvas& canvas, const toolkit::DrawContext& context,
                                   const toolkit::PresenceContext& presence) {
    if (culled(rect_, presence) || !child_) return;
    child_->draw_with_presence(canvas, context, presence);
}

toolkit::EventFlow Container::handle_event(const toolkit::Event& event,
                                           toolkit::EventContext& context) {
    return child_ ? child_->handle_event(event, context) : toolkit::EventFlow::Ignored;
}

void Container::children(toolkit::ChildVisitor visit) const {
    if (child_) visit(*child_);
}

void Container::children_mut(toolkit::ChildVisitorMut visit) {
    if (child_) visit(*child_);
}

bool Container::take_structure_dirty() {
    bool dirty = structure_dirty_;
    structure_dirty_ = false;
    // The child is asked first so that its flag is cleared even when this one is already set.
    if (child_) dirty = child_->take_structure_dirty() || dirty;
    return dirty;
}

void Container::mark_drawn() {
    if (child_) child_->mark_drawn();
}

}  // namespace mirn::ui::widget
