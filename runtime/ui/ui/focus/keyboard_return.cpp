#include "ui/focus/keyboard_return.hpp"

#include <utility>

#include "ui/focus/focus_order.hpp"

namespace mirn::ui::focus {
namespace {

using mirn::toolkit::Widget;

// The scroll view of `widget` with the accessible id `id`; null when none has it.
Widget* view_with_id(Widget& widget, std::string_view id) {
    if (widget.as_scrollable() != nullptr) {
        if (auto node = widget.accessibility(); node && node->id == id) return &widget;
    }
    Widget* found = nullptr;
    widget.children_mut([&](Widget& child) {
        found = view_with_id(child, id);
        return found != nullptr ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

}  // namespace

void KeyboardReturn::note(bool found, std::optional<std::string> page) {
    if (!found) return;
    page_ = std::move(page);
    page_left_ = false;
}

void KeyboardReturn::look(Widget& root) {
    if (page_ && !page_left_ && view_with_id(root, *page_) == nullptr) page_left_ = true;
}

Widget* KeyboardReturn::instead(Widget& root, const Widget& returned, bool answer_shown) {
    const bool left = std::exchange(page_left_, false);
    if (!left || answer_shown || !page_) return nullptr;
    Widget* page = view_with_id(root, *page_);
    if (page == nullptr) return nullptr;
    const auto in_view = [&](const Widget& widget) {
        const mirn::toolkit::Rect box = widget.get_rect();
        return mirn::toolkit::visible_part(mirn::toolkit::visible_part(box, root.get_rect()),
                                           page->get_rect()) == box;
    };
    if (in_view(returned)) return nullptr;
    // The page's first control the person sees, as a page opened from the keyboard gives it;
    // with none in view, the returned control keeps it.
    for (Widget* stop : focus_order(*page)) {
        if (in_view(*stop)) return stop;
    }
    return nullptr;
}

}  // namespace mirn::ui::focus
