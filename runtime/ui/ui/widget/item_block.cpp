#include "ui/widget/item_block.hpp"

#include <utility>

namespace mirn::ui::widget {

ItemBlock::ItemBlock(std::string item, mirn::toolkit::WidgetBox child) : item_(std::move(item)) {
    set_child(std::move(child));
}

// The child's own layout node stands for the block, so that wrapping a row or a card in a block
// moves nothing on the page: the parent's spacing, stretching and dividers see the child.
mirn::toolkit::LayoutNode ItemBlock::build_layout(mirn::toolkit::LayoutContext& context) {
    built_ = true;
    if (child() == nullptr) return {};
    return child()->build_layout(context);
}

void ItemBlock::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                             mirn::toolkit::Point origin) {
    if (child() == nullptr) return;
    child()->apply_layout(layout, origin);
    rect_ = child()->get_rect();
}

}  // namespace mirn::ui::widget
