#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/widget.hpp"
#include "ui/draw/color.hpp"
#include "ui/theme/theme.hpp"
#include "ui/widget/column.hpp"

// The few shapes every page is built from, so that all panes share one visual rhythm. Each
// builder takes over the widgets it is given and answers a new widget that the caller owns.
// UI thread only.
namespace settings {

inline constexpr double kLabelTextSize = 13.0;
inline constexpr double kValueTextSize = 13.0;
inline constexpr double kHintTextSize = 12.0;
inline constexpr double kHeaderTitleSize = 20.0;
inline constexpr double kControlSlotWidth = 220.0;
inline constexpr double kControlRowSpacing = 4.0;
inline constexpr double kBlockSpacing = 4.0;
inline constexpr double kCardRowSpacing = 12.0;
inline constexpr double kPageCardSpacing = 24.0;
inline constexpr double kHeaderIconSize = 34.0;
inline constexpr double kHeaderIconStroke = 1.5;

// How many rows of one list a page lays out. A list another program or the machine made can hold
// tens of thousands: the page shows its first rows and counts the others (more_rows_text), so
// that a visit costs the same whatever the list holds.
inline constexpr std::size_t kShownListRows = 50;

using WidgetBox = mirn::toolkit::WidgetBox;
using WidgetList = std::vector<WidgetBox>;

// The label, a flexible spacer, then the widget at the row's end.
WidgetBox labeled_row(std::string_view label, WidgetBox widget);
// As labeled_row, with spacing and the control in its fixed-width slot.
WidgetBox labeled_control_row(std::string_view label, WidgetBox control);
WidgetBox control_slot(WidgetBox control);
WidgetBox fixed_width_box(WidgetBox control, double width);
// The label row over a wrapped description.
WidgetBox described_row(std::string_view label, std::string_view description, WidgetBox widget);
WidgetBox described_control_row(std::string_view label, std::string_view description,
                                WidgetBox control);
WidgetBox value_row(std::string_view label, std::string_view value);
// A wrapped note for explanations under controls.
WidgetBox hint_text(std::string_view text);
// A wrapped note that answers a press (done, or refused and why); `new_answer` brings it into
// view once laid out, wherever on the page it sits.
WidgetBox answer_text(std::string_view text, bool new_answer);
// "3 more mail accounts are not listed here." for `hidden` rows of `noun` (singular) left out;
// "At least 3 more …" where the list was cut where it was read, so that more may exist.
std::string more_rows_text(std::size_t hidden, std::string_view noun, bool at_least = false);
// Whether a service's list of `count` items was read whole: its reader keeps the first
// bounded_text::kListLimit, so a list as long as that may have held more.
bool read_whole(std::size_t count);
// The label above the widget.
WidgetBox labeled_block(std::string_view label, WidgetBox widget);
WidgetBox card(std::string_view title, WidgetBox body);
WidgetBox card_with_action(std::string_view title, WidgetBox header, WidgetBox body);
// The widgets in list order; the list is consumed.
std::unique_ptr<mirn::ui::widget::Column> column_with_spacing(WidgetList widgets, double spacing);
WidgetBox card_column(WidgetList widgets);
WidgetBox page_column(WidgetList widgets);
// The pages' status tones: 0 for a state that is well (online, active, ready), 1 for one on its
// way (syncing, checking), 2 for one that wants a look or is the lesser case (offline, paused,
// revoked, standard). Other codes draw as the toolkit's neutral tone.
inline constexpr std::uint8_t kStatusWell = 0;
inline constexpr std::uint8_t kStatusChanging = 1;
inline constexpr std::uint8_t kStatusAttention = 2;
// The toolkit tone a status tone draws in: the one table between the two, so that a word such
// as "Offline" has one colour on every page, whichever kind of tone its page speaks in.
mirn::ui::theme::BadgeTone badge_tone(std::uint8_t status_tone);
// A badge in a status tone.
WidgetBox status_badge(std::string_view label, std::uint8_t tone);
// A badge in one of the toolkit's own tones, for a page with more states than three.
WidgetBox toned_badge(std::string_view label, mirn::ui::theme::BadgeTone tone);
WidgetBox colored_badge(std::string_view label, mirn::ui::draw::Color color);
WidgetBox fixed_spacer(std::uint8_t size_code);
WidgetBox fixed_gap(double size);
// A card with a large icon beside a title and a wrapped subtitle.
WidgetBox header_card(std::uint8_t icon, std::string_view title, std::string_view subtitle);

}  // namespace settings
