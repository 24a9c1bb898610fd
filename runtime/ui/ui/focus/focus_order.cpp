#include "ui/focus/focus_order.hpp"

#include "ui/focus/tab_group.hpp"

namespace mirn::ui::focus {
namespace {

}  // namespace

bool takes_tab(const mirn::toolkit::Widget& widget) {
    const mirn::toolkit::Rect r = widget.get_rect();
    // A scroll view takes the keyboard from a click on its bare parts, for scrolling, but is no
    // Tab stop: it shows no ring and a screen reader has nothing to name it by. A disabled
    // control is none either: the keyboard left on it could do nothing there.
    return widget.is_focusable() && widget.is_enabled() && widget.as_scrollable() == nullptr &&
           r.width() > 0.0 && r.height() > 0.0;
}

namespace {

// `grouped`: a tab group stands for one stop; `focused` is the widget that has the keyboard.
void collect(mirn::toolkit::Widget& widget, std::vector<mirn::toolkit::Widget*>& order,
             bool grouped, mirn::toolkit::Widget* focused) {
    if (auto* group = dynamic_cast<TabGroup*>(&widget); grouped && group != nullptr) {
        mirn::toolkit::Widget* stop =
            focused != nullptr && holds(widget, focused) ? focused : group->tab_entry();
        if (stop != nullptr && takes_tab(*stop)) order.push_back(stop);
        return;
    }
    if (takes_tab(widget)) order.push_back(&widget);
    widget.children_mut([&](mirn::toolkit::Widget& child) {
        collect(child, order, grouped, focused);
        return mirn::toolkit::Walk::Continue;
    });
}

}  // namespace

std::vector<mirn::toolkit::Widget*> focus_order(mirn::toolkit::Widget& root) {
    std::vector<mirn::toolkit::Widget*> order;
    collect(root, order, false, nullptr);
    return order;
}

std::vector<mirn::toolkit::Widget*> tab_order(mirn::toolkit::Widget& root,
                                              mirn::toolkit::Widget* focused) {
    std::vector<mirn::toolkit::Widget*> order;
    collect(root, order, true, focused);
    return order;
}

mirn::toolkit::Widget* focusable_with_id(mirn::toolkit::Widget& root, std::string_view id) {
    for (mirn::toolkit::Widget* widget : focus_order(root)) {
        auto node = widget->accessibility();
        if (node && node->id && *node->id == id) return widget;
    }
    return nullptr;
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
