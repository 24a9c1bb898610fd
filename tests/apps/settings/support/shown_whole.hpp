#pragma once

// Whether a page's text is shown whole where the last layout put it: not cut with an ellipsis,
// not wrapped into more lines than its box holds, and inside the window.

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/widget.hpp"
#include "ui/text/text_renderer.hpp"
#include "ui/widget/text.hpp"

namespace settings::testing {

// Half a unit of slack, as the text itself allows for a layout's rounding.
inline constexpr double kLayoutSlack = 0.5;

inline const mirn::ui::widget::Text* text_widget(const mirn::toolkit::Widget& root,
                                                 std::string_view text) {
    if (const auto* shown = dynamic_cast<const mirn::ui::widget::Text*>(&root);
        shown != nullptr && shown->text() == text) {
        return shown;
    }
    const mirn::ui::widget::Text* found = nullptr;
    root.children([&](const mirn::toolkit::Widget& child) {
        found = text_widget(child, text);
        return found != nullptr ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

// Empty when the text is on the page whole and inside `window`; else what is wrong.
inline std::string text_shown_whole(const mirn::toolkit::Widget& root, std::string_view text,
                                    mirn::toolkit::Rect window = {0.0, 0.0, 1280.0, 800.0}) {
    const mirn::ui::widget::Text* shown = text_widget(root, text);
    if (shown == nullptr) return "not on the page";
    const mirn::toolkit::Rect r = shown->get_rect();
    const mirn::ui::text::TextRenderer renderer;
    const mirn::ui::text::TextStyle style{shown->size()};
    const std::string where = "laid out at (" + std::to_string(r.x0) + ", " + std::to_string(r.y0) +
                              ") - (" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ")";
    if (shown->wraps()) {
        const double needed = renderer.measure(text, style, r.width()).height;
        if (needed > r.height() + kLayoutSlack) return "wrapped taller than its box, " + where;
    } else if (renderer.measure(text, style).width > r.width() + kLayoutSlack) {
        return "cut to " + std::to_string(r.width()) + " wide, " + where;
    }
    if (r.x0 < window.x0 || r.y0 < window.y0 || r.x1 > window.x1 + kLayoutSlack ||
        r.y1 > window.y1 + kLayoutSlack) {
        return "outside the window, " + where;
    }
    return {};
}

}  // namespace settings::testing
