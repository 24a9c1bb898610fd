/*
 * Wraps a layout Tree behind the toolkit's LayoutNode handles. Widgets add nodes, the owner runs
 * compute, and widgets then read boxes through box_of or place. Invalid handles and indices the
 * tree does not hold make changes do nothing and reads give none, null or zero. Results are turned
 * from the tree's origin-and-size Rect into the toolkit's corner form.
 */
#include "ui/layout/session.hpp"

namespace mirn::ui::layout {
namespace {

// Invalid handles are dropped and the rest keep their order: handles {3, invalid, 5} give ids {3,
// 5}.
std::vector<NodeId> ids_of(std::span<const mirn::toolkit::LayoutNode> nodes) {
    std::vector<NodeId> ids;
    ids.reserve(nodes.size());
    for (const mirn::toolkit::LayoutNode& n : nodes) {
        if (n.is_valid()) ids.push_back(n.index);
    }
    return ids;
}

}  // namespace

Session::Session(double scale, mirn::toolkit::Size viewport, const text::TextRenderer& text,
                 const theme::Theme& theme)
    : scale_(scale), viewport_(viewport), text_(text), theme_(theme) {}

Session* Session::find(mirn::toolkit::LayoutContext& context) {
    // dynamic_cast gives null when the context belongs to another implementation of the interface.
    return dynamic_cast<Session*>(&context);
}

const Session* Session::find(const mirn::toolkit::ComputedLayout& layout) {
    return dynamic_cast<const Session*>(&layout);
}

std::optional<mirn::toolkit::Rect> Session::box_of(mirn::toolkit::LayoutNode node) const {
    if (!node.is_valid() || !tree_.contains(node.index)) return std::nullopt;
    const Rect r = tree_.layout(node.index);
    // The tree gives origin and size, and the toolkit wants corners, so {x 10, y 20, width 30,
    // height 40} becomes {10, 20, 40, 60}, still relative to the parent.
    return mirn::toolkit::Rect{r.x, r.y, r.x + r.width, r.y + r.height};
}

mirn::toolkit::LayoutNode Session::add_node(const Style& style,
                                            std::span<const mirn::toolkit::LayoutNode> children) {
    const std::vector<NodeId> ids = ids_of(children);
    return {tree_.add_node(style, ids)};
}

mirn::toolkit::LayoutNode Session::add_leaf(const Style& style, MeasureFn measure) {
    return {tree_.add_leaf(style, std::move(measure))};
}

void Session::add_child(mirn::toolkit::LayoutNode parent, mirn::toolkit::LayoutNode child) {
    // A link with either end invalid or not held by the tree is ignored without notice.
    if (parent.is_valid() && child.is_valid() && tree_.contains(parent.index) &&
        tree_.contains(child.index)) {
        tree_.add_child(parent.index, child.index);
    }
}

void Session::register_widget(mirn::toolkit::LayoutNode node, const mirn::toolkit::Widget& widget) {
    if (node.is_valid() && tree_.contains(node.index)) tree_.set_widget(node.index, &widget);
}

const mirn::toolkit::Widget* Session::widget_of(mirn::toolkit::LayoutNode node) const {
    if (!node.is_valid()) return nullptr;
    // Casts back the Widget address that register_widget stored as an untyped pointer.
    return static_cast<const mirn::toolkit::Widget*>(tree_.widget(node.index));
}

void Session::compute(mirn::toolkit::LayoutNode root, AvailableSpace available) {
    // An invalid root leaves the previous results in place.
    if (root.is_valid()) tree_.compute(root.index, available);
}

mirn::toolkit::Size Session::content_size(mirn::toolkit::LayoutNode node) const {
    if (!node.is_valid()) return {};
    const Size s = tree_.content_size(node.index);
    return {s.width, s.height};
}

mirn::toolkit::Rect Session::place(mirn::toolkit::LayoutNode node,
                                   mirn::toolkit::Point origin) const {
    // Shifts the corner box by origin: box {10, 20, 40, 60} at (100, 50) gives {110, 70, 140,
    // 110}. A node with no box becomes a zero-size rectangle at origin.
    const mirn::toolkit::Rect box = box_of(node).value_or(mirn::toolkit::Rect{});
    return {origin.x + box.x0, origin.y + box.y0, origin.x + box.x1, origin.y + box.y1};
}

}  // namespace mirn::ui::layout
