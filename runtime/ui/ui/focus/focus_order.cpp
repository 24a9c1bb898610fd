#include "ui/focus/focus_order.hpp"

namespace mirn::ui::focus {
namespace {

void collect(mirn::toolkit::Widget& widget, std::vector<mirn::toolkit::Widget*>& order) {
    const mirn::toolkit::Rect r = widget.get_rect();
    if (widget.is_focusable() && r.width() > 0.0 && r.height() > 0.0) order.push_back(&widget);
    widget.children_mut([&](mirn::toolkit::Widget& child) {
        collect(child, order);
        return mirn::toolkit::Walk::Continue;
    });
}

}  // namespace

std::vector<mirn::toolkit::Widget*> focus_order(mirn::toolkit::Widget& root) {
    std::vector<mirn::toolkit::Widget*> order;
    collect(root, order);
    return order;
}

bool holds(mirn::toolkit::Widget& root, const mirn::toolkit::Widget* target) {
    if (&root == target) return true;
    bool found = false;
    root.children_mut([&](mirn::toolkit::Widget& child) {
        found = holds(child, target);
        return found ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

}  // namespace mirn::ui::focus
