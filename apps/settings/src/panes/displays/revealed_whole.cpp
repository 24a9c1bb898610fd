/*
 * Wraps one child, lays it out in its own place and takes its rect, and answers a reveal request
 * once.
 */
#include "panes/displays/revealed_whole.hpp"

#include <utility>

namespace settings::panes::displays {

RevealedWhole::RevealedWhole(mirn::toolkit::WidgetBox child) { set_child(std::move(child)); }

mirn::toolkit::LayoutNode RevealedWhole::build_layout(mirn::toolkit::LayoutContext& context) {
    built_ = true;
    return child() != nullptr ? child()->build_layout(context) : mirn::toolkit::LayoutNode{};
}

void RevealedWhole::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                                 mirn::toolkit::Point origin) {
    if (child() == nullptr) return;
    child()->apply_layout(layout, origin);
    rect_ = child()->get_rect();
}

// std::exchange returns the flag and clears it: true on the first call, false on every call after.
bool RevealedWhole::take_reveal_request() { return std::exchange(reveal_, false); }

}  // namespace settings::panes::displays
