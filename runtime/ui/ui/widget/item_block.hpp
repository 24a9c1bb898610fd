#pragma once

#include <string>
#include <string_view>

#include "toolkit/identities.hpp"
#include "toolkit/single_child.hpp"
#include "ui/accessibility/item_block.hpp"

namespace mirn::ui::widget {

inline constexpr mirn::toolkit::WidgetIdentity kItemBlockIdentity{
    "mirn_ui::widget::item_block::ItemBlock", "ItemBlock"};

// The block of one item of a list around the widgets made for it. It takes no room and draws
// nothing of its own: its child is laid out and drawn as if it stood in the block's place. What
// it adds is for assistive technology: every control inside says the item (see
// accessibility::ItemBlockName). UI thread only.
class ItemBlock final : public mirn::toolkit::SingleChild, public accessibility::ItemBlockName {
  public:
    ItemBlock(std::string item, mirn::toolkit::WidgetBox child);

    std::string_view item_name() const override { return item_; }

    std::string_view type_name() const override { return kItemBlockIdentity.type_name; }
    std::string_view widget_name() const override { return kItemBlockIdentity.widget_name; }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;

  private:
    std::string item_;
};

}  // namespace mirn::ui::widget
