/*
 * Builds a sample screen: an app shell with a scrolling navigation list of icon rows beside a
 * scrolling page of two cards. While building, page stores raw pointers to the widgets that tests
 * look at in a Handles struct. Each pointer is taken with get() before its unique_ptr moves into a
 * parent, so it stays valid only as long as the returned shell owns the tree. The helpers label,
 * slot and labelled make the page's name-and-control rows, with the control in a box of fixed
 * width.
 */
#include "sample_page.hpp"

#include <array>
#include <string>

#include "ui/widget/chart.hpp"
#include "ui/widget/icon.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/spacer.hpp"

namespace mirn::ui::sample {
namespace {

using widget::Badge;
using widget::Column;
using widget::Container;
using widget::Row;
using widget::Text;

// All labels share size 13 so the rows read as one list.
std::unique_ptr<Text> label(std::string text) {
    auto t = std::make_unique<Text>(std::move(text));
    t->with_size(13);
    return t;
}

// Width, min and max width all set to kControlSlot, with shrink 0, keep every slot the same width,
// so controls line up in one column however wide the row is. When out is not null it receives the
// box before ownership passes to the caller.
std::unique_ptr<Container> slot(std::unique_ptr<mirn::toolkit::Widget> control, Container** out) {
    layout::Style style;
    style.width = layout::Dimension::points(kControlSlot);
    style.min_width = layout::Dimension::points(kControlSlot);
    style.max_width = layout::Dimension::points(kControlSlot);
    style.shrink = 0.0;
    auto box = std::make_unique<Container>(style);
    box->with_child(std::move(control));
    if (out != nullptr) *out = box.get();
    return box;
}

// The name grows to take the row's leftover width, which pushes the fixed-width slot to the row's
// end.
std::unique_ptr<Row> labelled(std::string name, std::unique_ptr<mirn::toolkit::Widget> control,
                              Container** slot_out = nullptr) {
    auto row = std::make_unique<Row>();
    auto name_text = label(std::move(name));
    name_text->style().grow = 1.0;
    row->push(std::move(name_text));
    row->push(slot(std::move(control), slot_out));
    return row;
}

}  // namespace

std::unique_ptr<mirn::toolkit::Widget> navigation(int rows) {
    // Indexed by i % 22, so any number of rows gets an icon: row index 22 takes the first entry
    // again.
    static constexpr std::array<std::uint8_t, 22> kIcons = {
        7, 8, 71, 89, 9, 2, 3, 5, 66, 67, 73, 0, 56, 10, 85, 4, 6, 71, 66, 11, 76, 70};
    auto list = std::make_unique<Column>();
    list->with_spacing(4).with_padding(layout::Edges::symmetric(8, 0));
    for (int i = 0; i < rows; ++i) {
        auto row = std::make_unique<Row>();
        row->with_spacing(12).with_padding(layout::Edges::symmetric(12, 8));
        row->push(std::make_unique<widget::IconWidget>(kIcons[i % kIcons.size()]));
        row->push(label("Section " + std::to_string(i + 1)));
        list->push(std::move(row));
    }
    auto scroll = std::make_unique<widget::Scrollable>();
    scroll->with_child(std::move(list));
    return scroll;
}

std::unique_ptr<widget::AppShell> page(Handles& h, int nav_rows) {
    // First card: a status badge in the header, labelled rows and a wrapped note.
    auto status = std::make_unique<Badge>("Connected", 2);
    h.badge = status.get();
    auto progress = std::make_unique<widget::ProgressBar>(0.72F);
    h.progress = progress.get();
    auto note = std::make_unique<Text>(kLongNote);
    note->with_size(12).wrapping().with_tone(Text::Tone::muted);
    h.wrapped_note = note.get();
    auto first_body = std::make_unique<Column>();
    first_body->with_spacing(12);
    // Only this row's slot is handed out, through control_slot; the signal row passes no out
    // pointer.
    first_body->push(labelled("Network name", label("Mirn Home"), &h.control_slot));
    first_body->push(labelled("Signal strength", std::move(progress)));
    first_body->push(std::move(note));
    auto first = std::make_unique<widget::Card>("Wi-Fi", std::move(status), std::move(first_body));
    h.first_card = first.get();

    // Second card: a QR code beside its explanation and a chart, then an icon row.
    auto qr = std::make_unique<widget::QrWidget>(
        "WIFI:T:WPA;S:Mirn Hotspot;P:correct horse battery staple;;");
    h.qr = qr.get();
    auto chart = std::make_unique<widget::Sparkline>(
        std::vector<double>{100, 96, 91, 85, 80, 78, 74, 69, 63, 60, 58, 55, 61, 68, 74, 80},
        draw::Color::rgb(0x4CB782));
    h.sparkline = chart.get();
    auto explanation = std::make_unique<Column>();
    explanation->with_spacing(8);
    // Growing and shrinking let the explanation take whatever width the QR code leaves, and give
    // it back in a narrow window so that the hint wraps instead of widening the row.
    explanation->style().grow = 1.0;
    explanation->style().shrink = 1.0;
    explanation->push(label("Scan to join the hotspot"));
    auto hint = std::make_unique<Text>(
        "Point the camera of another device at the code. The password is shared only with "
        "devices that scan it.");
    hint->with_size(12).wrapping().with_tone(Text::Tone::muted);
    explanation->push(std::move(hint));
    explanation->push(std::move(chart));
    auto qr_row = std::make_unique<Row>();
    qr_row->with_spacing(16).with_cross_align(widget::Line::kAlignStart);
    qr_row->push(std::move(qr));
    qr_row->push(std::move(explanation));
    auto icon_row = std::make_unique<Row>();
    icon_row->with_spacing(12);
    icon_row->push(std::make_unique<widget::IconWidget>(10, 34.0, 1.5));
    auto icon_text = label("Battery saver turns the hotspot off below 20 %");
    // Growing here pushes the badge to the row's end.
    icon_text->style().grow = 1.0;
    icon_row->push(std::move(icon_text));
    icon_row->push(std::make_unique<Badge>("Charging", 1));
    auto second_body = std::make_unique<Column>();
    second_body->with_spacing(12);
    second_body->push(std::move(qr_row));
    second_body->push(std::move(icon_row));
    auto second = widget::card::surface("Hotspot", nullptr, std::move(second_body));
    h.second_card = static_cast<widget::Card*>(second.get());

    auto column = std::make_unique<Column>();
    column->with_spacing(24).with_padding(layout::Edges::all(kPagePadding));
    // Full width, capped by kPageMaxWidth and centred, lets the page fill a narrow window and
    // stand in the middle of a wide one.
    column->style().width = layout::Dimension::percent(100);
    column->style().max_width = layout::Dimension::points(kPageMaxWidth);
    column->style().align_self = layout::Align::center;
    h.page = column.get();
    column->push(std::move(first));
    column->push(std::move(second));
    auto scroll = std::make_unique<widget::Scrollable>();
    scroll->with_child(std::move(column));
    h.content_scroll = scroll.get();

    // The shell takes ownership of both scroll views, which keeps every handle set above valid for
    // as long as the shell lives.
    auto shell = std::make_unique<widget::AppShell>(navigation(nav_rows), std::move(scroll));
    shell->with_narrow_screen(true);
    h.shell = shell.get();
    return shell;
}

}  // namespace mirn::ui::sample
