#pragma once

#include <string_view>

namespace mirn::ui::accessibility {

// A widget that holds what a page made for one item of a list (a device's block, an account's
// card, an application's rules) answers the item's name beside mirn::toolkit::Widget. Every
// control below it serves that item: the tree describes each by the item, so that a screen
// reader tells apart the same buttons of two devices, and no page has to mark its controls one
// by one. A block inside another answers for what lies below it.
class ItemBlockName {
  public:
    virtual ~ItemBlockName() = default;

    // The item as the page shows it; empty for a block that serves no item.
    virtual std::string_view item_name() const = 0;

  protected:
    ItemBlockName() = default;
    ItemBlockName(const ItemBlockName&) = default;
    ItemBlockName& operator=(const ItemBlockName&) = default;
};

}  // namespace mirn::ui::accessibility
