/*
 * Walks a widget tree depth-first, both to list its focusable widgets and to test whether a widget
 * lies in a subtree.
 */
#include "mirn_ui/focus/focus_order.hpp"

namespace mirn::ui::focus {
namespace {

void collect(toolkit::Widget& widget, std::vector<toolkit::Widget*>& order) {
    const toolkit::Rect r = widget.get_rect();
    // A parent comes before its children. A focusable widget with zero width or height is left
    // out, but its children are still visited.
    if (widget.is_focusable() && r.width() > 0.0 && r.height() > 0.0) order.push_back(&widget);
    widget.children_mut([&](toolkit::Widget& child) {
        collect(child, order);
        return toolkit::Walk::Continue;
    });
}

}  // namespace

std::vector<toolkit::Widget*> focus_order(toolkit::Widget& root) {
    std::vector<toolkit::Widget*> order;
    collect(root, order);
    return order;
}

bool holds(toolkit::Widget& root, const toolkit::Widget* target) {
    if (&root == target) return true;
    bool found = false;
    root.children_mut([&](toolkit::Widget& child) {
        // found is overwritten for each child, but Stop ends the walk as soon as it is true, so a
        // hit is never lost.
        found = holds(child, target);
        return found ? toolkit::Walk::Stop : toolkit::Walk::Continue;
    });
    return found;
}

}  // namespace mirn::ui::focus
