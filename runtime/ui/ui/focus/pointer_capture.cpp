#include "ui/focus/pointer_capture.hpp"

#include "ui/focus/focus_order.hpp"

namespace mirn::ui::focus {
namespace {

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

void PointerCapture::refresh(mirn::toolkit::Widget& root) { target_ = deepest_capturing(root); }

void PointerCapture::forget_missing(mirn::toolkit::Widget& root) {
    if (target_ != nullptr && !holds(root, target_)) target_ = nullptr;
}

}  // namespace mirn::ui::focus
