#include "app/window_theme.hpp"

#include "panes/appearance/appearance_themes.hpp"
#include "preferences/preferences.hpp"

namespace settings {
namespace {

// The section's frame (a scroll area, the column of header and pane) lies above the pane; the
// pane's own page below it is not asked.
constexpr int kPaneDepth = 4;

std::shared_ptr<const mirn::toolkit::Theme> preview_within(const mirn::toolkit::Widget& widget,
                                                           int depth) {
    if (auto preview = widget.theme_override()) return preview;
    if (depth == 0) return nullptr;
    std::shared_ptr<const mirn::toolkit::Theme> found;
    widget.children([&](const mirn::toolkit::Widget& child) {
        found = preview_within(child, depth - 1);
        return found ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

}  // namespace

std::shared_ptr<const mirn::ui::theme::Theme> saved_window_theme() {
    return std::make_shared<const mirn::ui::theme::Theme>(
        panes::appearance::preview_theme(load_preferences().appearance));
}

std::shared_ptr<const mirn::toolkit::Theme> content_preview(const mirn::toolkit::Widget& content) {
    return preview_within(content, kPaneDepth);
}

}  // namespace settings
