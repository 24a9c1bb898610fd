#pragma once

#include <string_view>

#include "toolkit/widget.hpp"

// The blocks a page builds for the items of a list. UI thread only.
namespace settings {

// The block of one item of a list (a device's row, an account's row, an application's card, a
// form or question about one account): every control built inside it says the item to assistive
// technology, by its name or else its description, so that no control is heard without the item
// it acts on and the same buttons of two items are told apart. No view marks its controls one
// by one. `item` is the item's name as the page shows it; the block changes nothing seen.
mirn::toolkit::WidgetBox item_block(std::string_view item, mirn::toolkit::WidgetBox block);
// A card about one item, titled by the item's name.
mirn::toolkit::WidgetBox item_card(std::string_view item, mirn::toolkit::WidgetBox body);
// As item_card, with a control in the card's header (a model's state, a server's "Remove").
mirn::toolkit::WidgetBox item_card_with_action(std::string_view item,
                                               mirn::toolkit::WidgetBox header,
                                               mirn::toolkit::WidgetBox body);

}  // namespace settings
