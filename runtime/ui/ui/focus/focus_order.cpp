#include "ui/focus/focus_order.hpp"

#include "ui/focus/tab_group.hpp"

namespace mirn::ui::focus {
namespace {

}  // namespace

bool can_hold_keyboard(const mirn::toolkit::Widget& widget) {
    const mirn::toolkit::Rect r = widget.get_rect();
    // A scroll view takes the keyboard from a click on its bare parts, for scrolling, but is no
    // Tab stop: it shows no ring and a screen reader has nothing to name it by.
    return widget.is_focusable() && widget.as_scrollable() == nullptr && r.width() > 0.0 &&
           r.height() > 0.0;
}

bool takes_tab(const mirn::toolkit::Widget& widget) {
    // A disabled control is no Tab stop: the keyboard left on it could do nothing there.
    return can_hold_keyboard(widget) && widget.is_enabled();
}

namespace {

struct Collect {
    // A tab group stands for one stop.
    bool grouped = false;
    // Disabled controls are taken too.
    bool disabled = false;
    // The widget that has the keyboard, taken wherever it can hold it.
    mirn::toolkit::Widget* focused = nullptr;

    bool takes(mirn::toolkit::Widget& widget) const {
        if (disabled || &widget == focused) return can_hold_keyboard(widget);
        return takes_tab(widget);
    }
};

void collect(mirn::toolkit::Widget& widget, std::vector<mirn::toolkit::Widget*>& order,
             const Collect& how) {
    if (auto* group = dynamic_cast<TabGroup*>(&widget); how.grouped && group != nullptr) {
        mirn::toolkit::Widget* stop =
            how.focused != nullptr && holds(widget, how.focused) ? how.focused : group->tab_entry();
        if (stop != nullptr && how.takes(*stop)) order.push_back(stop);
        return;
    }
    if (how.takes(widget)) order.push_back(&widget);
    widget.children_mut([&](mirn::toolkit::Widget& child) {
        collect(child, order, how);
        return mirn::toolkit::Walk::Continue;
    });
}

}  // namespace

std::vector<mirn::toolkit::Widget*> focus_order(mirn::toolkit::Widget& root) {
    std::vector<mirn::toolkit::Widget*> order;
    collect(root, order, {});
    return order;
}

std::vector<mirn::toolkit::Widget*> keyboard_holders(mirn::toolkit::Widget& root) {
    std::vector<mirn::toolkit::Widget*> order;
    collect(root, order, {.disabled = true});
    return order;
}

std::vector<mirn::toolkit::Widget*> tab_order(mirn::toolkit::Widget& root,
                                              mirn::toolkit::Widget* focused) {
    std::vector<mirn::toolkit::Widget*> order;
    collect(root, order, {.grouped = true, .focused = focused});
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
