/*
 * Tracks the one focused widget and the accessible ids that carry the focus across rebuilds. focus
 * and clear tell widgets through set_focus; forget_missing runs after a rebuild and hands the
 * focus to a successor with the same id; stand_in lends the keyboard to another widget until the
 * control that went is built again, and forget_pending ends that wait once the person acts.
 */
#include "ui/focus/focus.hpp"

#include <algorithm>

#include "ui/focus/focus_order.hpp"

namespace mirn::ui::focus {

bool Focus::focus(mirn::toolkit::Widget& widget) {
    if (focused_ == &widget) return false;
    returning_id_.reset();
    standing_in_ = false;
    mirn::toolkit::Widget* previous = focused_;
    focused_ = &widget;
    focused_id_.reset();
    if (auto node = widget.accessibility()) focused_id_ = std::move(node->id);
    if (previous != nullptr) previous->set_focus(false);
    widget.set_focus(true);
    return true;
}

void Focus::clear() {
    returning_id_.reset();
    standing_in_ = false;
    mirn::toolkit::Widget* previous = focused_;
    focused_ = nullptr;
    focused_id_.reset();
    if (previous != nullptr) previous->set_focus(false);
}

bool Focus::advance(mirn::toolkit::Widget& root, bool backward) {
    const std::vector<mirn::toolkit::Widget*> order = tab_order(root, focused_);
    if (order.empty()) {
        clear();
        return false;
    }
    const auto at = std::find(order.begin(), order.end(), focused_);
    std::size_t next = 0;
    if (at == order.end()) {
        next = backward ? order.size() - 1 : 0;
    } else {
        const auto index = static_cast<std::size_t>(at - order.begin());
        // Adding the size before subtracting keeps the unsigned index from wrapping below zero:
        // with 5 stops, Shift+Tab from index 0 gives 4.
        next = backward ? (index + order.size() - 1) % order.size() : (index + 1) % order.size();
    }
    mirn::toolkit::Widget& target = *order[next];
    focus(target);
    root.reveal_descendant(target);
    return true;
}

bool Focus::activate() {
    if (focused_ == nullptr || !focused_->is_enabled()) return false;
    return focused_->perform_action(mirn::toolkit::WidgetAction::Click, {},
                                    mirn::toolkit::ActionOrigin::Person);
}

bool Focus::forget_missing(mirn::toolkit::Widget& root) {
    if (focused_ != nullptr && holds(root, focused_)) {
        if (focused_->is_focused()) return take_back(root);
        // A rebuilt widget can be made where the focused one was released: the widget found
        // there is not the one that had the focus, unless it carries its id.
        auto node = focused_->accessibility();
        // Both ids must be present and equal; a widget without an id at the same address is not
        // given the focus.
        if (node && node->id == focused_id_ && focused_id_) {
            focused_->set_focus(true);
            return true;
        }
    }
    // The widget is gone, so it is not told; its memory may already be released.
    focused_ = nullptr;
    if (returning_id_) {
        if (mirn::toolkit::Widget* returned = focusable_with_id(root, *returning_id_)) {
            focus(*returned);
            return true;
        }
    }
    if (!focused_id_) return false;
    mirn::toolkit::Widget* successor = focusable_with_id(root, *focused_id_);
    // The id waits for a successor built later.
    if (successor == nullptr) return false;
    focused_ = successor;
    successor->set_focus(true);
    return true;
}

bool Focus::take_back(mirn::toolkit::Widget& root) {
    if (!returning_id_) return false;
    mirn::toolkit::Widget* returned = focusable_with_id(root, *returning_id_);
    if (returned == nullptr || returned == focused_) return false;
    focus(*returned);
    return true;
}

void Focus::stand_in(mirn::toolkit::Widget& widget) {
    // There is a control to wait for only when nothing holds the keyboard. Its id is read before
    // focus(), which resets returning_id_, and stored after it.
    std::optional<std::string> returning = focused_ == nullptr ? focused_id_ : std::nullopt;
    focus(widget);
    returning_id_ = std::move(returning);
    standing_in_ = true;
}

void Focus::forget_pending() {
    // With nothing focused, dropping the id stops a widget rebuilt later from claiming the focus.
    if (focused_ == nullptr) focused_id_.reset();
    returning_id_.reset();
    standing_in_ = false;
}

}  // namespace mirn::ui::focus
