/*
 * Adapts the flex layout Tree to the toolkit's layout contract. toolkit::LayoutNode handles carry
 * a Tree index, and each method checks the handle before passing it on, so bad handles turn into
 * no-ops, empty results or null. Widgets create nodes through add_node, add_leaf and add_child and
 * register themselves. After compute, they read their boxes back through box_of or place.
 */
#include "mirn_ui/layout/session.hpp"

namespace mirn::ui::layout {
namespace {

// Invalid handles are dropped, so the stored child list can be shorter than the span passed in.
std::vector<NodeId> ids_of(std::span<const toolkit::LayoutNode> nodes) {
    std::vector<NodeId> ids;
    ids.reserve(nodes.size());
    for (const toolkit::LayoutNode& n : nodes) {
        if (n.is_valid()) ids.push_back(n.index);
    }
    return ids;
}

}  // namespace

Session::Session(double scale, toolkit::Size viewport, const text::TextRenderer& text,
                 const theme::Theme& theme)
    : scale_(scale), viewport_(viewport), text_(text), theme_(theme) {}

// dynamic_cast yields null when the context is some other implementation.
Session* Session::find(toolkit::LayoutContext& context) { return dynamic_cast<Session*>(&context); }

const Session* Session::find(const toolkit::ComputedLayout& layout) {
    return dynamic_cast<const Session*>(&layout);
}

std::optional<toolkit::Rect> Session::box_of(toolkit::LayoutNode node) const {
    if (!node.is_valid() || !tree_.contains(node.index)) return std::nullopt;
    const Rect r = tree_.layout(node.index);
    // The tree's x, y, width and height become corners: {10, 20, 30, 40} gives {10, 20, 40, 60}.
    return toolkit::Rect{r.x, r.y, r.x + r.width, r.y + r.height};
}

toolkit::LayoutNode Session::add_node(const Style& style,
                                      std::span<const toolkit::LayoutNode> children) {
    const std::vector<NodeId> ids = ids_of(children);
    return {tree_.add_node(style, ids)};
}

toolkit::LayoutNode Session::add_leaf(const Style& style, MeasureFn measure) {
    return {tree_.add_leaf(style, std::move(measure))};
}

// If either handle is invalid or unknown, nothing is added and nothing is reported.
void Session::add_child(toolkit::LayoutNode parent, toolkit::LayoutNode child) {
    if (parent.is_valid() && child.is_valid() && tree_.contains(parent.index) &&
        tree_.contains(child.index)) {
        tree_.add_child(parent.index, child.index);
    }
}

void Session::register_widget(toolkit::LayoutNode node, const toolkit::Widget& widget) {
    if (node.is_valid() && tree_.contains(node.index)) tree_.set_widget(node.index, &widget);
}

const toolkit::Widget* Session::widget_of(toolkit::LayoutNode node) const {
    if (!node.is_valid()) return nullptr;
    // An index the tree does not hold also gives null, because Tree::widget checks it.
    return static_cast<const toolkit::Widget*>(tree_.widget(node.index));
}

void Session::compute(toolkit::LayoutNode root, AvailableSpace available) {
    if (root.is_valid()) tree_.compute(root.index, available);
}

toolkit::Size Session::content_size(toolkit::LayoutNode node) const {
    if (!node.is_valid()) return {};
    const Size s = tree_.content_size(node.index);
    return {s.width, s.height};
}

toolkit::Rect Session::place(toolkit::LayoutNode node, toolkit::Point origin) const {
    const toolkit::Rect box = box_of(node).value_or(toolkit::Rect{});
    // The box is shifted by origin; a handle with no box gives a zero-size rectangle at the
    // origin.
    return {origin.x + box.x0, origin.y + box.y0, origin.x + box.x1, origin.y + box.y1};
}

}  // namespace mirn::ui::layout
