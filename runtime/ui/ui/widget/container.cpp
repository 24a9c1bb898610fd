/*
 * Implements Container: build_layout makes one node with the caller's style over the child's node,
 * and apply_layout places the container and then the child from its top-left corner.
 */
#include "ui/widget/container.hpp"

#include <utility>
#include <vector>

#include "ui/layout/session.hpp"

namespace mirn::ui::widget {

Container::Container(layout::Style style) : style_(style) {}

Container& Container::with_child(std::unique_ptr<mirn::toolkit::Widget> child) {
    set_child(std::move(child));
    return *this;
}

Container& Container::with_hidden_from_accessibility(bool hidden) {
    hidden_from_accessibility_ = hidden;
    return *this;
}

mirn::toolkit::LayoutNode Container::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    std::vector<mirn::toolkit::LayoutNode> nodes;
    // Without a child the node is a leaf sized by the style alone.
    if (child() != nullptr) nodes.push_back(child()->build_layout(context));
    node_ = session->add_node(style_, nodes);
    session->register_widget(node_, *this);
    // Set after the node is registered, to record that this widget has built its layout.
    built_ = true;
    return node_;
}

void Container::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                             mirn::toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(layout);
    if (session == nullptr) return;
    rect_ = session->place(node_, origin);
    // The child is placed from the container's corner; any padding comes from the style.
    if (child() != nullptr) child()->apply_layout(layout, {rect_.x0, rect_.y0});
}

}  // namespace mirn::ui::widget
