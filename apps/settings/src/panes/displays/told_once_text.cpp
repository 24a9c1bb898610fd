/*
 * Draws one widget while giving assistive technology a fixed text in its place. The shown widget
 * sits inside a container hidden from accessibility. Layout passes straight through to it, and the
 * rect it ends with becomes the bounds of the single text node.
 */
#include "panes/displays/told_once_text.hpp"

#include <memory>
#include <utility>

#include "ui/widget/container.hpp"

namespace settings::panes::displays {

ToldOnceText::ToldOnceText(mirn::toolkit::WidgetBox shown, std::string told)
    : told_(std::move(told)) {
    // The drawn text is no node of its own: its changes would be read out as news.
    auto hidden = std::make_unique<mirn::ui::widget::Container>();
    hidden->with_hidden_from_accessibility(true).with_child(std::move(shown));
    set_child(std::move(hidden));
}

mirn::toolkit::LayoutNode ToldOnceText::build_layout(mirn::toolkit::LayoutContext& context) {
    built_ = true;
    return child() != nullptr ? child()->build_layout(context) : mirn::toolkit::LayoutNode{};
}

void ToldOnceText::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                                mirn::toolkit::Point origin) {
    if (child() == nullptr) return;
    child()->apply_layout(layout, origin);
    // Keeps the bounds of the node, and HeldAnswer's focus ring, on the child's laid-out place.
    rect_ = child()->get_rect();
}

std::optional<mirn::toolkit::AccessibilityNode> ToldOnceText::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    node.role = mirn::toolkit::Role::Text;
    node.label = told_;
    node.bounds = rect_;
    return node;
}

}  // namespace settings::panes::displays
