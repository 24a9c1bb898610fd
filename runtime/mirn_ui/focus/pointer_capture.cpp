/*
 * Finds the widget that should hold the pointer, and drops a remembered one once the tree no
 * longer contains it.
 */
#include "mirn_ui/focus/pointer_capture.hpp"

#include "mirn_ui/focus/focus_order.hpp"

namespace mirn::ui::focus {
namespace {

// Children are searched before the widget itself, and the first child subtree with a capturer
// wins, so a parent answers only when no descendant wants the pointer.
toolkit::Widget* deepest_capturing(toolkit::Widget& widget) {
    toolkit::Widget* found = nullptr;
    widget.children_mut([&](toolkit::Widget& child) {
        found = deepest_capturing(child);
        return found != nullptr ? toolkit::Walk::Stop : toolkit::Walk::Continue;
    });
    if (found == nullptr && widget.wants_pointer_capture()) found = &widget;
    return found;
}

}  // namespace

void PointerCapture::refresh(toolkit::Widget& root) { target_ = deepest_capturing(root); }

void PointerCapture::forget_missing(toolkit::Widget& root) {
    // Clears target_ when the current tree no longer holds it.
    if (target_ != nullptr && !holds(root, target_)) target_ = nullptr;
}

}  // namespace mirn::ui::focus
