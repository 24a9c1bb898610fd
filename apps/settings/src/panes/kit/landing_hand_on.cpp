/*
 * Compares a page's shown widget tree with a freshly built one and answers the id of the first
 * control in the built tree that lands the keyboard and whose id the shown tree lacked. It answers
 * nothing unless a focusable widget held focus in the shown tree.
 */
#include "panes/kit/landing_hand_on.hpp"

#include <string_view>
#include <unordered_set>

#include "ui/controls/control.hpp"

namespace settings::panes {
namespace {

using mirn::toolkit::Walk;
using mirn::toolkit::Widget;

struct Shown {
    std::unordered_set<std::string> landings;
    bool focused = false;
};

// Walks the whole tree. It records the ids of controls that land the keyboard; a landing without
// an id is not recorded.
void look_at(const Widget& widget, Shown& shown) {
    if (widget.is_focused() && widget.is_focusable()) shown.focused = true;
    if (const auto* control = dynamic_cast<const mirn::ui::controls::Control*>(&widget);
        control != nullptr && control->lands_keyboard()) {
        if (auto id = widget.id()) shown.landings.emplace(*id);
    }
    widget.children([&](const Widget& child) {
        look_at(child, shown);
        return Walk::Continue;
    });
}

// Searches depth-first, a widget before its children, and stops at the first match. With landings
// a (shown), then b and c (new), it answers b.
const Widget* first_new_landing(const Widget& widget, const Shown& shown) {
    if (const auto* control = dynamic_cast<const mirn::ui::controls::Control*>(&widget);
        control != nullptr && control->lands_keyboard()) {
        if (auto id = widget.id(); id && !shown.landings.contains(std::string(*id))) {
            return &widget;
        }
    }
    const Widget* found = nullptr;
    widget.children([&](const Widget& child) {
        found = first_new_landing(child, shown);
        return found != nullptr ? Walk::Stop : Walk::Continue;
    });
    return found;
}

}  // namespace

std::optional<std::string> landing_shown_anew(const Widget& shown, const Widget& built) {
    Shown before;
    look_at(shown, before);
    if (!before.focused) return std::nullopt;
    const Widget* landing = first_new_landing(built, before);
    if (landing == nullptr) return std::nullopt;
    // The id is present, since a landing is only returned when it has one.
    return std::string(*landing->id());
}

}  // namespace settings::panes
