/*
 * Tests the card builders. card_surface wraps a body in a Card that keeps its own copy of the
 * title and has no header. card_surface_with_header puts the header before the body among the
 * card's children. children_of collects a widget's children in the order they are visited.
 */
#include "toolkit-bindings/builders/card.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "mirn_ui/widget/card.hpp"
#include "mirn_ui/widget/column.hpp"
#include "mirn_ui/widget/row.hpp"
#include "mirn_ui/widget/text.hpp"

namespace toolkit::builders {
namespace {

std::vector<const Widget*> children_of(const Widget& w) {
    std::vector<const Widget*> out;
    // Returns Continue after each child so the walk reaches all of them.
    w.children([&](const Widget& child) {
        out.push_back(&child);
        return Walk::Continue;
    });
    return out;
}

TEST(CardBuilders, SurfaceWithAndWithoutHeader) {
    auto body = std::make_unique<mirn::ui::widget::Column>();
    const Widget* body_ptr = body.get();
    std::string title = "Wi-Fi";
    const auto plain = card_surface(title, std::move(body));
    title = "changed";  // the card keeps its own copy
    const auto* card = dynamic_cast<const mirn::ui::widget::Card*>(plain.get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->title(), "Wi-Fi");
    EXPECT_EQ(card->header(), nullptr);
    // The card's only child is compared by address, so it must be the very body that was passed
    // in.
    EXPECT_EQ(children_of(*card), std::vector<const Widget*>{body_ptr});

    auto header = std::make_unique<mirn::ui::widget::Text>("On");
    const Widget* header_ptr = header.get();
    auto body2 = std::make_unique<mirn::ui::widget::Row>();
    const Widget* body2_ptr = body2.get();
    const auto framed = card_surface_with_header("Hotspot", std::move(header), std::move(body2));
    EXPECT_EQ(framed->type_name(), "mirn_ui::widget::card::Card");
    // The header comes first and the body second, both by address.
    EXPECT_EQ(children_of(*framed), (std::vector<const Widget*>{header_ptr, body2_ptr}));
}

TEST(CardBuilders, NewRowsAndColumnsHaveNoChildren) {
    EXPECT_TRUE(children_of(mirn::ui::widget::Row()).empty());
    EXPECT_TRUE(children_of(mirn::ui::widget::Column()).empty());
}

}  // namespace
}  // namespace toolkit::builders
