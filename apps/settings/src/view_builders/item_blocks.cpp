/*
 * Wraps a widget in an ItemBlock that carries the item's name. The two card helpers first build
 * the card titled by that name and then wrap it, so the block also covers the card's header
 * control.
 */
#include "view_builders/item_blocks.hpp"

#include <memory>
#include <string>
#include <utility>

#include "ui/widget/item_block.hpp"
#include "view_builders/view_builders.hpp"

namespace settings {

mirn::toolkit::WidgetBox item_block(std::string_view item, mirn::toolkit::WidgetBox block) {
    return std::make_unique<mirn::ui::widget::ItemBlock>(std::string(item), std::move(block));
}

mirn::toolkit::WidgetBox item_card(std::string_view item, mirn::toolkit::WidgetBox body) {
    return item_block(item, card(item, std::move(body)));
}

mirn::toolkit::WidgetBox item_card_with_action(std::string_view item,
                                               mirn::toolkit::WidgetBox header,
                                               mirn::toolkit::WidgetBox body) {
    return item_block(item, card_with_action(item, std::move(header), std::move(body)));
}

}  // namespace settings
