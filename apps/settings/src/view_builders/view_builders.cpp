/*
 * Builds the shared shapes of the settings pages out of toolkit widgets: rows with a label at the
 * start and a widget at the end, label-over-description columns, fixed-width control slots, cards,
 * spaced columns and badges. Each builder takes over the boxes it is given and returns one new
 * box. The private helpers set text size and tone and the fixed-width style that the public
 * builders reuse. A widget set in a labelled row or block, and a card's header widget, is passed
 * to label_controls with that label before it is pushed.
 */
#include "view_builders/view_builders.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "bounded_text/bounded_text.hpp"
#include "ui/controls/row_label.hpp"
#include "ui/layout/style.hpp"
#include "ui/widget/badge.hpp"
#include "ui/widget/card.hpp"
#include "ui/widget/container.hpp"
#include "ui/widget/icon.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"

namespace settings {
namespace {

using mirn::ui::layout::Dimension;
using mirn::ui::layout::Style;
using mirn::ui::widget::Column;
using mirn::ui::widget::Container;
using mirn::ui::widget::Row;
using mirn::ui::widget::Spacer;
using mirn::ui::widget::Text;

// Labels carry the normal tone; values read as secondary.
std::unique_ptr<Text> label_text(std::string_view label) {
    auto text = std::make_unique<Text>(std::string(label));
    text->with_size(kLabelTextSize);
    return text;
}

// Values use the same 13-point size as labels and differ from them only by the muted tone.
std::unique_ptr<Text> value_text(std::string_view value) {
    auto text = std::make_unique<Text>(std::string(value));
    text->with_size(kValueTextSize).with_tone(Text::Tone::muted);
    return text;
}

std::unique_ptr<Text> wrapped_hint(std::string_view hint) {
    auto text = std::make_unique<Text>(std::string(hint));
    // wrapping() lets a long hint break across lines, so it does not set the row's width.
    text->with_size(kHintTextSize).wrapping().with_tone(Text::Tone::muted);
    return text;
}

std::unique_ptr<Row> label_spacer_widget(std::string_view label, WidgetBox widget) {
    // The widget's controls get the row's visible label before the row takes the widget over. A
    // null box skips only this step and is still pushed.
    if (widget) mirn::ui::controls::label_controls(*widget, label);
    auto row = std::make_unique<Row>();
    row->push(label_text(label));
    // The flexible spacer takes all the free width, which pushes the widget to the row's end
    // whatever the label's length.
    row->push(Spacer::flexible());
    row->push(std::move(widget));
    return row;
}

// A box whose width is fixed at `width`: it neither grows nor shrinks.
Style fixed_width_style(double width) {
    Style style;
    // Width, min and max are all equal and grow and shrink are zero, so neither the flex pass nor
    // a min/max clamp can move the box off `width`.
    style.width = Dimension::points(width);
    style.min_width = Dimension::points(width);
    style.max_width = Dimension::points(width);
    style.grow = 0.0;
    style.shrink = 0.0;
    return style;
}

}  // namespace

WidgetBox labeled_row(std::string_view label, WidgetBox widget) {
    return label_spacer_widget(label, std::move(widget));
}

WidgetBox labeled_control_row(std::string_view label, WidgetBox control) {
    // The control is boxed into its 220-point slot before labelling, so controls in stacked rows
    // share one width and one right edge whatever their own size.
    auto row = label_spacer_widget(label, control_slot(std::move(control)));
    row->with_spacing(kControlRowSpacing);
    return row;
}

WidgetBox control_slot(WidgetBox control) {
    return fixed_width_box(std::move(control), kControlSlotWidth);
}

WidgetBox fixed_width_box(WidgetBox control, double width) {
    auto box = std::make_unique<Container>(fixed_width_style(width));
    box->with_child(std::move(control));
    return box;
}

WidgetBox described_row(std::string_view label, std::string_view description, WidgetBox widget) {
    auto column = std::make_unique<Column>();
    // Label row and hint stand 4 points apart, closer than the 12 between card rows, so the hint
    // reads as belonging to its row.
    column->with_spacing(kBlockSpacing);
    column->push(label_spacer_widget(label, std::move(widget)));
    column->push(wrapped_hint(description));
    return column;
}

WidgetBox described_control_row(std::string_view label, std::string_view description,
                                WidgetBox control) {
    return described_row(label, description, control_slot(std::move(control)));
}

WidgetBox value_row(std::string_view label, std::string_view value) {
    return labeled_row(label, value_text(value));
}

WidgetBox hint_text(std::string_view text) { return wrapped_hint(text); }

WidgetBox answer_text(std::string_view text, bool new_answer) {
    auto hint = wrapped_hint(text);
    // Only a new answer asks to be brought into view; with new_answer false the hint sits on the
    // page like any other.
    if (new_answer) hint->brought_into_view();
    return hint;
}

std::string more_rows_text(std::size_t hidden, std::string_view noun, bool at_least) {
    // The noun gets a plain "s" for the plural, e.g. (1, "printer") gives "1 more printer is not
    // listed here." and (3, "printer", true) gives "At least 3 more printers are not listed
    // here."; with at_least set, the singular is never chosen.
    const bool one = hidden == 1 && !at_least;
    return (at_least ? "At least " : "") + std::to_string(hidden) + " more " + std::string(noun) +
           (one ? " is" : "s are") + " not listed here.";
}

// Strict less-than: a count equal to the limit counts as possibly cut, because the reader stops
// there; with a limit L, L − 1 items read whole and L do not.
bool read_whole(std::size_t count) { return count < mirn::bounded_text::kListLimit; }

WidgetBox labeled_block(std::string_view label, WidgetBox widget) {
    auto column = std::make_unique<Column>();
    column->with_spacing(kBlockSpacing);
    column->push(label_text(label));
    // The label is pushed above the widget and also given to its controls, as in the row builders.
    if (widget) mirn::ui::controls::label_controls(*widget, label);
    column->push(std::move(widget));
    return column;
}

WidgetBox card(std::string_view title, WidgetBox body) {
    // A plain card has no header widget, hence the null header.
    return mirn::ui::widget::card::surface(std::string(title), nullptr, std::move(body));
}

WidgetBox card_with_action(std::string_view title, WidgetBox header, WidgetBox body) {
    // A switch in the card's header turns on what the card is about: the title names it.
    if (header) mirn::ui::controls::label_controls(*header, title);
    return mirn::ui::widget::card::surface(std::string(title), std::move(header), std::move(body));
}

std::unique_ptr<Column> column_with_spacing(WidgetList widgets, double spacing) {
    auto column = std::make_unique<Column>();
    column->with_spacing(spacing);
    // Each move leaves a null box behind in `widgets`; clearing afterwards drops those empty boxes
    // before return.
    for (WidgetBox& widget : widgets) column->push(std::move(widget));
    widgets.clear();
    return column;
}

WidgetBox card_column(WidgetList widgets) {
    // Rows inside a card stand 12 points apart; cards on a page (page_column) stand 24 apart.
    return column_with_spacing(std::move(widgets), kCardRowSpacing);
}

WidgetBox page_column(WidgetList widgets) {
    return column_with_spacing(std::move(widgets), kPageCardSpacing);
}

mirn::ui::theme::BadgeTone badge_tone(std::uint8_t status_tone) {
    using mirn::ui::theme::BadgeTone;
    // Maps status codes to toolkit tones, e.g. kStatusAttention (2) becomes warning; any code
    // above 2 falls to neutral.
    switch (status_tone) {
        case kStatusWell:
            return BadgeTone::success;
        case kStatusChanging:
            return BadgeTone::info;
        case kStatusAttention:
            return BadgeTone::warning;
        default:
            return BadgeTone::neutral;
    }
}

WidgetBox status_badge(std::string_view label, std::uint8_t tone) {
    return toned_badge(label, badge_tone(tone));
}

WidgetBox toned_badge(std::string_view label, mirn::ui::theme::BadgeTone tone) {
    return std::make_unique<mirn::ui::widget::Badge>(std::string(label),
                                                     static_cast<std::uint8_t>(tone));
}

WidgetBox colored_badge(std::string_view label, mirn::ui::draw::Color color) {
    return mirn::ui::widget::Badge::with_color(std::string(label), color);
}

WidgetBox fixed_spacer(std::uint8_t size_code) { return Spacer::fixed(size_code); }

WidgetBox fixed_gap(double size) {
    // Reuses the fixed-width style for `size`, then gives it a one-point height; with no child,
    // the box adds only a fixed `size`-wide gap along a row.
    Style style = fixed_width_style(size);
    style.height = Dimension::points(1.0);
    return std::make_unique<Container>(style);
}

WidgetBox header_card(std::uint8_t icon, std::string_view title, std::string_view subtitle) {
    auto texts = std::make_unique<Column>();
    texts->with_spacing(kBlockSpacing);
    auto title_text = std::make_unique<Text>(std::string(title));
    title_text->with_size(kHeaderTitleSize).with_weight(mirn::ui::text::Weight::semibold);
    // Marks the title as a heading at the card heading level, so the header card carries a heading
    // and not just large text.
    title_text->as_heading(mirn::ui::accessibility::kCardHeadingLevel);
    texts->push(std::move(title_text));
    texts->push(wrapped_hint(subtitle));
    Style text_box;
    // Grow and shrink with a zero min_width let the text box narrow below its content, so the
    // title and wrapped subtitle fit beside the icon and do not widen the card.
    text_box.grow = 1.0;
    text_box.shrink = 1.0;
    text_box.min_width = Dimension::points(0.0);
    auto text_container = std::make_unique<Container>(text_box);
    text_container->with_child(std::move(texts));

    auto row = std::make_unique<Row>();
    row->with_spacing(kCardRowSpacing);
    row->push(
        std::make_unique<mirn::ui::widget::IconWidget>(icon, kHeaderIconSize, kHeaderIconStroke));
    row->push(std::move(text_container));
    return std::make_unique<mirn::ui::widget::Card>(std::move(row));
}

}  // namespace settings
