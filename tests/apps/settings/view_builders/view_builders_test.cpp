/*
 * Checks the settings view builders by flattening each built widget tree into a one-line string
 * and comparing that string, with direct checks for badge tones, column spacing and card parts.
 * shape walks the tree depth first through for_each_child. For a Text it adds the text, its size
 * and whether it wraps, and for a Container a width that resolves without a parent size. Builders
 * take ownership of child widgets as WidgetBox values, so tests keep raw pointers before moving
 * children in. They then compare those pointers with what the card exposes, which proves the same
 * object was placed.
 */
#include "view_builders/view_builders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/widget/badge.hpp"
#include "ui/widget/card.hpp"
#include "ui/widget/container.hpp"
#include "ui/widget/text.hpp"

namespace settings {
namespace {

// The tree's shape as one line: short names with children in brackets, texts with their size.
std::string shape(const mirn::toolkit::Widget& widget) {
    std::string out(widget.widget_name());
    if (const auto* text = dynamic_cast<const mirn::ui::widget::Text*>(&widget)) {
        out += "(" + text->text() + "," + std::to_string(static_cast<int>(text->size())) +
               (text->wraps() ? ",wrap" : "") + ")";
    }
    if (const auto* box = dynamic_cast<const mirn::ui::widget::Container*>(&widget)) {
        // style() is reached only through a non-const Container, so the const is cast away. A
        // width is printed only when resolving it with no available size yields a value, so
        // auto-sized containers print no angle brackets.
        if (auto w = const_cast<mirn::ui::widget::Container*>(box)->style().width.resolve(
                std::nullopt)) {
            out += "<" + std::to_string(static_cast<int>(*w)) + ">";
        }
    }
    // Child shapes are gathered first, so a leaf prints no brackets at all, as in "Column" for an
    // empty column.
    std::vector<std::string> children;
    widget.for_each_child(
        [&](const mirn::toolkit::Widget& child) { children.push_back(shape(child)); });
    if (!children.empty()) {
        out += "[";
        // Children are separated by single spaces with none before the first, e.g. "Row[A B]".
        for (std::size_t i = 0; i < children.size(); ++i) out += (i ? " " : "") + children[i];
        out += "]";
    }
    return out;
}

// A plain Text "on" shows up as Text(on,13), so the expected strings reveal where a passed-in
// control lands, e.g. inside Container<220> for a control row.
WidgetBox toggle_stand_in() { return std::make_unique<mirn::ui::widget::Text>("on"); }

TEST(ViewBuilders, AStatusToneDrawsInItsOneToolkitTone) {
    using mirn::ui::theme::BadgeTone;
    struct Case {
        std::uint8_t status;
        BadgeTone tone;
    };
    // A status outside the three named constants, 7 here, must map to the neutral tone.
    const Case cases[] = {
        {kStatusWell, BadgeTone::success},
        {kStatusChanging, BadgeTone::info},
        {kStatusAttention, BadgeTone::warning},
        {7, BadgeTone::neutral},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(badge_tone(c.status), c.tone) << int(c.status);
        const WidgetBox badge = status_badge("Word", c.status);
        // The badge's style is a variant that holds the tone as its raw byte. std::get throws if
        // it holds another alternative, and that throw fails the test.
        const auto& style = dynamic_cast<const mirn::ui::widget::Badge&>(*badge).style();
        EXPECT_EQ(std::get<std::uint8_t>(style), static_cast<std::uint8_t>(c.tone))
            << int(c.status);
    }
    // No status maps to danger, so toned_badge is checked with an explicit tone.
    const WidgetBox own = toned_badge("Word", BadgeTone::danger);
    EXPECT_EQ(std::get<std::uint8_t>(dynamic_cast<const mirn::ui::widget::Badge&>(*own).style()),
              static_cast<std::uint8_t>(BadgeTone::danger));
}

TEST(ViewBuilders, ComposeTheSharedShapes) {
    struct Case {
        const char* name;
        WidgetBox built;
        std::string shape;
    };
    // Label rows use size 13, hints use 12 and wrap, and the header title uses 20. An empty value
    // still yields a Text with empty content, and empty card and page lists still yield a Column.
    Case cases[] = {
        {"labeled row", labeled_row("Volume", toggle_stand_in()),
         "Row[Text(Volume,13) Spacer Text(on,13)]"},
        {"labeled control row", labeled_control_row("Volume", toggle_stand_in()),
         "Row[Text(Volume,13) Spacer Container<220>[Text(on,13)]]"},
        {"described control row",
         described_control_row("Mono", "Play both channels on each side.", toggle_stand_in()),
         "Column[Row[Text(Mono,13) Spacer Container<220>[Text(on,13)]] "
         "Text(Play both channels on each side.,12,wrap)]"},
        {"value row with empty value", value_row("Kernel", ""),
         "Row[Text(Kernel,13) Spacer Text(,13)]"},
        {"hint", hint_text("Restart to apply."), "Text(Restart to apply.,12,wrap)"},
        {"labeled block", labeled_block("Name", toggle_stand_in()),
         "Column[Text(Name,13) Text(on,13)]"},
        {"empty card column", card_column({}), "Column"},
        {"empty page column", page_column({}), "Column"},
        {"fixed gap", fixed_gap(8.0), "Container<8>"},
        {"header card", header_card(70, "Workspace identity", "Who this device is."),
         "Card[Row[IconWidget Container[Column[Text(Workspace identity,20) "
         "Text(Who this device is.,12,wrap)]]]]"},
    };
    // Comparing whole strings prints both shapes on a mismatch, which shows exactly which node
    // differs.
    for (const Case& c : cases) EXPECT_EQ(shape(*c.built), c.shape) << c.name;
}

TEST(ViewBuilders, ColumnsSpaceRowsAndCardsApart) {
    WidgetList rows;
    rows.push_back(toggle_stand_in());
    rows.push_back(toggle_stand_in());
    // The list is moved in, and both widgets end up as children with the requested gap.
    const auto column = column_with_spacing(std::move(rows), 7.0);
    EXPECT_EQ(column->size(), 2U);
    EXPECT_EQ(column->spacing(), 7.0);
    // The shape test shows these builders return a Column, so a static_cast reaches spacing() and
    // is compared with each builder's constant.
    EXPECT_EQ(static_cast<mirn::ui::widget::Column&>(*card_column({})).spacing(), kCardRowSpacing);
    EXPECT_EQ(static_cast<mirn::ui::widget::Column&>(*page_column({})).spacing(), kPageCardSpacing);
}

TEST(ViewBuilders, CardsKeepTheirOwnTitleAndFrameHeaderAndBody) {
    std::string title = "Wi-Fi";
    auto body = toggle_stand_in();
    const mirn::toolkit::Widget* body_ptr = body.get();
    const auto plain = card(title, std::move(body));
    // Changing the caller's string after the build must not change the card's title, so the card
    // holds its own copy.
    title = "changed";
    const auto* framed = dynamic_cast<const mirn::ui::widget::Card*>(plain.get());
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->title(), "Wi-Fi");
    // A card built without an action has no header.
    EXPECT_EQ(framed->header(), nullptr);
    EXPECT_EQ(framed->body(), body_ptr);

    auto header = toggle_stand_in();
    const mirn::toolkit::Widget* header_ptr = header.get();
    const auto with_action = card_with_action("Hotspot", std::move(header), toggle_stand_in());
    const auto* headed = dynamic_cast<const mirn::ui::widget::Card*>(with_action.get());
    ASSERT_NE(headed, nullptr);
    EXPECT_EQ(headed->title(), "Hotspot");
    EXPECT_EQ(headed->header(), header_ptr);
    // shape prints no card title, so only the header and then the body appear, in that order.
    EXPECT_EQ(shape(*with_action), "Card[Text(on,13) Text(on,13)]");
}

}  // namespace
}  // namespace settings
