#pragma once

#include <string_view>
#include <vector>

#include "toolkit/widget.hpp"

namespace mirn::ui::focus {

// Whether Tab stops at the widget: it takes the keyboard, is enabled, is no scroll view, and the
// last layout gave it a box.
bool takes_tab(const mirn::toolkit::Widget& widget);
// Whether the widget can hold the keyboard at all: as takes_tab, enabled or not. A disabled
// control holds it only when nothing else on its page can.
bool can_hold_keyboard(const mirn::toolkit::Widget& widget);

// The widgets that Tab visits, in tree order (a widget before its children, children in
// drawing order): every widget that takes_tab. A focusable container and the focusable widgets
// inside it are each visited.
std::vector<mirn::toolkit::Widget*> focus_order(mirn::toolkit::Widget& root);
// The widgets that can_hold_keyboard, in the same order.
std::vector<mirn::toolkit::Widget*> keyboard_holders(mirn::toolkit::Widget& root);

// The stops of Tab and Shift+Tab: the focus order, where a tab group stands for one stop, the
// member that has the keyboard (`focused`) or, when none has, the group's entry. A disabled
// control holding the keyboard is in it at its place, so that Tab goes on from there.
std::vector<mirn::toolkit::Widget*> tab_order(mirn::toolkit::Widget& root,
                                              mirn::toolkit::Widget* focused);

// The first widget that takes_tab (in tree order) whose accessibility node carries `id`; null
// when none.
mirn::toolkit::Widget* focusable_with_id(mirn::toolkit::Widget& root, std::string_view id);

// Whether `target` (by identity) is `root` or one of its descendants.
bool holds(mirn::toolkit::Widget& root, const mirn::toolkit::Widget* target);

}  // namespace mirn::ui::focus
