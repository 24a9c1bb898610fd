/*
 * Tracks the widget that holds the pointer. refresh asks the tree for the deepest widget that
 * wants capture and notes its accessible id, and release clears both. After a rebuild,
 * forget_missing hands the capture to the widget now carrying that id, when it agrees to resume.
 */
#include "ui/focus/pointer_capture.hpp"

#include "ui/focus/focus_order.hpp"

namespace mirn::ui::focus {
namespace {

// Children are searched before the widget itself, so the deepest capturing descendant wins over
// its ancestors.
mirn::toolkit::Widget* deepest_capturing(mirn::toolkit::Widget& widget) {
    mirn::toolkit::Widget* found = nullptr;
    widget.children_mut([&](mirn::toolkit::Widget& child) {
        found = deepest_capturing(child);
        return found != nullptr ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    if (found == nullptr && widget.wants_pointer_capture()) found = &widget;
    return found;
}

}  // namespace

void PointerCapture::refresh(mirn::toolkit::Widget& root) {
    mirn::toolkit::Widget* holder = deepest_capturing(root);
    if (holder == target_) return;
    target_ = holder;
    target_id_.reset();
    if (holder == nullptr) return;
    if (auto node = holder->accessibility(); node && node->id && !node->id->empty()) {
        target_id_ = std::move(*node->id);
    }
}

void PointerCapture::release() {
    target_ = nullptr;
    target_id_.reset();
}

void PointerCapture::forget_missing(mirn::toolkit::Widget& root) {
    if (target_ == nullptr || holds(root, target_)) return;
    // The holder is gone, so it is not told; its memory may already be released.
    target_ = nullptr;
    if (!target_id_) return;
    mirn::toolkit::Widget* successor = focusable_with_id(root, *target_id_);
    // A successor that declines to resume loses the id too, so nobody holds the pointer.
    if (successor != nullptr && successor->resume_pointer_capture()) {
        target_ = successor;
        return;
    }
    target_id_.reset();
}

}  // namespace mirn::ui::focus
