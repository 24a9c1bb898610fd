/*
 * A drop-down choice control: a field drawn in the page and, while open, a scrolling list drawn as
 * an overlay. The choice comes from a ValueSource, either a document key or local state, and is
 * taken in construction and on each sync; a person's choice is written back to it and queued on
 * the binding. Layout records the viewport size and the text renderer, which place_popup and
 * widest_option use later. place_popup sets popup_ and visible_rows_, which row_rect, row_at,
 * highlight and scroll_rows read together with first_row_. While the list is open, handle_event
 * passes every event to handle_open_event.
 */
#include "ui/controls/dropdown.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/controls/paint.hpp"
#include "ui/controls/utf8_text.hpp"
#include "ui/layout/session.hpp"

namespace mirn::ui::controls {
namespace {

// The scroll thumb of a long list.
constexpr double kThumbWidth = 4.0;
// The gap between the scroll thumb and the list's right edge, and at the top and bottom of its
// track.
constexpr double kScrollInset = 3.0;
// Between an open list and the window's edge.
constexpr double kPopupMargin = 8.0;
// The shortest thumb drawn, however small the visible share of a long list is.
constexpr double kMinThumb = 16.0;
// Rows a notch of the wheel scrolls.
constexpr double kWheelRows = 3.0;

// A fixed height, the full width of the parent, and never narrower than 80.
layout::Style dropdown_style() {
    layout::Style style;
    style.height = layout::Dimension::points(Dropdown::kHeight);
    style.min_width = layout::Dimension::points(80.0);
    style.width = layout::Dimension::percent(100.0);
    return style;
}

// The text cut to one line no wider than `width`, ending in an ellipsis when it had to be cut:
// a long device name must not wrap out of the field.
std::string fitted(const text::TextRenderer& renderer, const std::string& shown,
                   const text::TextStyle& style, double width) {
    // Text that already fits is returned untouched. Otherwise the end moves back one boundary at a
    // time, and each cut is measured with the ellipsis appended, so the first one that fits is the
    // longest prefix that does. If not even the shortest cut fits, the answer is empty.
    if (renderer.measure(shown, style).width <= width) return shown;
    std::size_t end = shown.size();
    while (end > 0) {
        end = previous_boundary(shown, end);
        std::string cut = shown.substr(0, end) + "\u2026";
        if (renderer.measure(cut, style).width <= width) return cut;
    }
    return {};
}

}  // namespace

// A value the source already holds is shown from the start; otherwise selected_ stays empty and
// the current value or the placeholder shows.
Dropdown::Dropdown(std::vector<std::string> options, DocumentKey key)
    : BoundControl(dropdown_style()), options_(std::move(options)), source_(std::move(key)) {
    if (auto stored = source_.take_change()) selected_ = std::move(*stored);
}

Dropdown::Dropdown(std::vector<std::string> options, std::string selected)
    : BoundControl(dropdown_style()),
      options_(std::move(options)),
      selected_(std::move(selected)) {}

// The control is built without a source, then the local-state cell is installed and its value
// taken, as the document-key constructor does.
std::unique_ptr<Dropdown> Dropdown::from_state(std::vector<std::string> options,
                                               mirn::toolkit::LocalState<std::string> cell) {
    auto dropdown = std::make_unique<Dropdown>(std::move(options));
    dropdown->source_ = ValueSource<std::string>(std::move(cell));
    if (auto stored = dropdown->source_.take_change()) dropdown->selected_ = std::move(*stored);
    return dropdown;
}

Dropdown& Dropdown::with_id(std::string id) {
    id_ = std::move(id);
    return *this;
}

Dropdown& Dropdown::with_placeholder(std::string placeholder) {
    placeholder_ = std::move(placeholder);
    return *this;
}

Dropdown& Dropdown::with_current(std::string current) {
    current_ = std::move(current);
    return *this;
}

std::optional<std::string_view> Dropdown::own_id() const {
    return mirn::toolkit::id_text_or(id_, mirn::toolkit::kDropdownDefaultId);
}

// The comparison is exact, and among duplicate options the first one wins.
std::optional<std::size_t> Dropdown::index_of(std::string_view text) const {
    const auto it = std::find(options_.begin(), options_.end(), text);
    if (it == options_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - options_.begin());
}

bool Dropdown::open() {
    // Opening a list that is already open succeeds and changes nothing, so its highlight and
    // scroll stay.
    if (open_) return true;
    // A disabled control, or one with no options, cannot open.
    if (!is_enabled() || options_.empty()) return false;
    note_interaction();
    open_ = true;
    typed_.reset();
    // place_popup must run before the centring below, because it sets visible_rows_, which the
    // centring divides.
    place_popup();
    // The chosen option in the middle of the rows, with its neighbours around it.
    const std::size_t chosen = index_of(shown_value()).value_or(0);
    // With 12 rows and option 20 chosen, first_row_ becomes 14, which puts option 20 in the
    // seventh row. scroll_rows(0) then clamps this so the last page is full: with 25 options it
    // becomes 13.
    first_row_ = chosen > visible_rows_ / 2 ? chosen - visible_rows_ / 2 : 0;
    scroll_rows(0);
    // When the shown value is not among the options, option 0 is highlighted. Highlighting also
    // moves the IME rectangle to that row.
    highlight(chosen);
    return true;
}

void Dropdown::close() {
    // first_row_, visible_rows_ and popup_ are left as they are; open() and place_popup set them
    // again.
    open_ = false;
    highlight_.reset();
    composition_rect_.reset();
    typed_.reset();
}

void Dropdown::carry_over(const Dropdown& before) {
    // Only an open list over identical options is carried over, since the saved highlight and
    // first row are indices into that list. A disabled replacement stays closed.
    if (!before.open_ || before.options_ != options_ || !is_enabled()) return;
    open_ = true;
    highlight_ = before.highlight_;
    first_row_ = before.first_row_;
    visible_rows_ = before.visible_rows_;
    popup_ = before.popup_;
    typed_ = before.typed_;
    viewport_height_ = before.viewport_height_;
}

bool Dropdown::choose(std::size_t index) {
    // An index out of range, or a disabled control, changes nothing and leaves the list open.
    if (index >= options_.size() || !is_enabled()) return false;
    note_interaction();
    close();
    // Choosing what is already shown only closes the list: nothing is written or queued. This
    // includes the value in force from with_current, which then stays unchosen.
    if (options_[index] == shown_value()) return true;
    selected_ = options_[index];
    source_.write(selected_);
    binding_.queue(selected_, invocations());
    return true;
}

void Dropdown::sync(mirn::toolkit::SyncContext&) {
    // An outside value replaces the choice on every sync, even while the list is open; the
    // highlight and scroll are left alone.
    if (auto stored = source_.take_change()) selected_ = std::move(*stored);
}

mirn::toolkit::LayoutNode Dropdown::build_layout(mirn::toolkit::LayoutContext& context) {
    // The viewport size, text scale and renderer are kept for place_popup and widest_option, which
    // also run from events, outside layout.
    viewport_height_ = context.viewport().height;
    viewport_width_ = context.viewport().width;
    // Without a layout session the previous scale and renderer stay; until one is found, text_ is
    // null and widest_option answers 0.
    if (const layout::Session* session = layout::Session::find(context)) {
        text_scale_ = session->theme().text_scale;
        text_ = &session->text();
    }
    return Control::build_layout(context);
}

void Dropdown::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                            mirn::toolkit::Point origin) {
    Control::apply_layout(layout, origin);
    // An open list follows the field when the field moves.
    if (open_) place_popup();
}

void Dropdown::place_popup() {
    const std::size_t wanted = std::min(options_.size(), kMaxVisibleRows);
    const double below = rect_.y1 + kPopupGap;
    const double above = rect_.y0 - kPopupGap;
    std::size_t rows = wanted;
    double top = below;
    // Below the field when the rows fit there, else above when they fit there; else on the
    // side with more room, with as many rows as fit (at least one).
    if (viewport_height_ > 0.0) {
        // Counts the whole rows that fit in `room`. A room smaller than one row, including a
        // negative one, fits none.
        const auto fitting = [](double room) {
            return room < kRowHeight ? std::size_t{0} : static_cast<std::size_t>(room / kRowHeight);
        };
        // Take a viewport 600 high, the field's bottom at 500 and its top at 300. Below starts at
        // 504, leaving 96, which fits 3 rows; above ends at 296, which fits 10. Wanting 12,
        // neither side fits, so 10 rows go above, with the top at 296 - 280 = 16.
        const std::size_t fit_below = fitting(viewport_height_ - below);
        const std::size_t fit_above = fitting(above);
        if (fit_below < wanted) {
            if (fit_above >= wanted) {
                top = above - kRowHeight * static_cast<double>(wanted);
            } else if (fit_above > fit_below) {
                rows = std::max<std::size_t>(fit_above, 1);
                top = above - kRowHeight * static_cast<double>(rows);
            } else {
                // With no room on either side, one row is still shown below the field, so an open
                // list is never left with zero rows.
                rows = std::max<std::size_t>(fit_below, 1);
            }
        }
    }
    // Before a viewport height is known (it is 0), the test above is skipped and every wanted row
    // hangs below the field.
    visible_rows_ = rows;
    // As wide as the widest option, so that options which begin alike can be told apart, within
    // the window: moved left when it would pass its right edge.
    double x0 = rect_.x0;
    double x1 = rect_.x1;
    // The widest option's text plus padding on both sides, the thumb, and the thumb's inset on
    // either side of it.
    const double wanted_width = widest_option() + 2 * kPaddingX + kThumbWidth + 2 * kScrollInset;
    // The list only ever grows wider than the field, and only once the viewport width is known.
    if (wanted_width > x1 - x0 && viewport_width_ > 0.0) {
        // The list is at most the viewport less a margin on each side, but never narrower than the
        // field.
        const double room = std::max(x1 - x0, viewport_width_ - 2 * kPopupMargin);
        x1 = x0 + std::min(wanted_width, room);
        if (x1 > viewport_width_ - kPopupMargin) {
            // With a viewport 400 wide, a field from 300 to 380 and a wanted width of 200, x1 is
            // 500, which is 108 past the limit of 392. The shift is min(108, 292) = 108, giving
            // 192 to 392. The min stops x0 from moving past the left margin.
            const double shift = std::min(x1 - (viewport_width_ - kPopupMargin), x0 - kPopupMargin);
            if (shift > 0.0) {
                x0 -= shift;
                x1 -= shift;
            }
        }
    }
    popup_ = {x0, top, x1, top + kRowHeight * static_cast<double>(rows)};
    // Clamps first_row_ to the new row count and moves the IME rectangle with the list.
    scroll_rows(0);
}

double Dropdown::widest_option() {
    if (text_ == nullptr) return 0.0;
    // The options are measured again when the text scale has changed since they were last
    // measured.
    if (widest_option_ < 0.0 || measured_scale_ != text_scale_) {
        const text::TextStyle style{kTextSize * text_scale_};
        widest_option_ = 0.0;
        for (const std::string& option : options_) {
            widest_option_ = std::max(widest_option_, text_->measure(option, style).width);
        }
        measured_scale_ = text_scale_;
    }
    return widest_option_;
}

mirn::toolkit::Rect Dropdown::row_rect(std::size_t index) const {
    // Rows are placed relative to first_row_, so a row scrolled out of view gets a rectangle above
    // or below the list.
    const double y = popup_.y0 + kRowHeight * (static_cast<double>(index) -
                                               static_cast<double>(first_row_));
    return {popup_.x0, y, popup_.x1, y + kRowHeight};
}

std::optional<std::size_t> Dropdown::row_at(mirn::toolkit::Point point) const {
    if (!open_ || !mirn::toolkit::contains(popup_, point)) return std::nullopt;
    // The point lies inside the list, so its offset from the top is not negative. That row is then
    // checked against the rows shown and against the list's length.
    const auto row = static_cast<std::size_t>((point.y - popup_.y0) / kRowHeight);
    if (row >= visible_rows_ || first_row_ + row >= options_.size()) return std::nullopt;
    return first_row_ + row;
}

void Dropdown::move_highlight(std::ptrdiff_t delta) {
    if (options_.empty()) return;
    // The result is clamped to the list. With no highlight the step starts at option 0, and a step
    // past either end stops there.
    const auto last = static_cast<std::ptrdiff_t>(options_.size()) - 1;
    const auto current = static_cast<std::ptrdiff_t>(highlight_.value_or(0));
    highlight(static_cast<std::size_t>(std::clamp(current + delta, std::ptrdiff_t{0}, last)));
}

void Dropdown::highlight(std::size_t index) {
    highlight_ = index;
    // The highlighted row is always in view.
    if (index < first_row_) {
        first_row_ = index;
    } else if (visible_rows_ > 0 && index >= first_row_ + visible_rows_) {
        first_row_ = index - visible_rows_ + 1;
    }
    composition_rect_ = row_rect(index);
}

void Dropdown::scroll_rows(std::ptrdiff_t rows) {
    // The largest first row that still fills the list. 20 options in 12 rows give 8; a list no
    // longer than its rows gives 0.
    const std::size_t last_first =
        options_.size() > visible_rows_ ? options_.size() - visible_rows_ : 0;
    const auto moved = static_cast<std::ptrdiff_t>(first_row_) + rows;
    // The sum is clamped as a signed value, so a negative scroll stops at row 0 instead of
    // wrapping.
    first_row_ = static_cast<std::size_t>(
        std::clamp(moved, std::ptrdiff_t{0}, static_cast<std::ptrdiff_t>(last_first)));
    if (highlight_) composition_rect_ = row_rect(*highlight_);
}

void Dropdown::type_ahead(std::string_view text) {
    // TypeAhead matches what was typed against the options at the current time; without a match
    // the highlight stays where it is.
    if (auto found = typed_.type(text, TypeAhead::Clock::now(), options_)) highlight(*found);
}

void Dropdown::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    // Nothing is drawn without a Cairo canvas and a frame context.
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    if (cairo == nullptr || frame == nullptr) return;
    const theme::Theme& theme = frame->mirn_theme();
    const draw::Rect box = paint::to_draw(rect_);
    const bool enabled = is_enabled();
    // A disabled field is drawn translucent; the alpha is popped after the chevron.
    if (!enabled) cairo->push_alpha(paint::kDisabledAlpha, box);
    paint::field_box(*cairo, *frame, box, open_, enabled && hovered());
    // The placeholder, in muted text, stands in while there is neither a choice nor a current
    // value.
    const bool empty = shown_value().empty();
    const std::string& shown = empty ? placeholder_ : shown_value();
    const text::TextStyle style{kTextSize * text_scale_};
    const double line = text::TextRenderer::line_height(style.size);
    const double arrow_room = 24.0;
    cairo->push();
    cairo->clip(box.inset(kPaddingX, 0.0));
    // The text is clipped to the inner box and fitted to the width left after the padding and 24
    // for the chevron. A box narrower than that leaves no room, so nothing is drawn.
    const double room = std::max(0.0, box.width() - 2 * kPaddingX - arrow_room);
    frame->text().draw(*cairo, fitted(frame->text(), shown, style, room),
                       {box.x0 + kPaddingX, box.y0 + (box.height() - line) / 2.0}, style,
                       empty ? theme.colors.text_muted : theme.colors.text);
    cairo->pop();
    // The chevron at the right edge.
    const double cx = box.x1 - kPaddingX - 5.0;
    const double cy = box.centre().y;
    const draw::Point chevron[] = {{cx - 4.0, cy - 2.0}, {cx, cy + 2.0}, {cx + 4.0, cy - 2.0}};
    cairo->stroke_polyline(chevron, 1.5, theme.colors.text_muted, true);
    if (!enabled) cairo->pop_alpha();
    // The focus ring is drawn only while the list is closed.
    if (focused_ && !open_) paint::focus_ring(*cairo, *frame, box, theme.corner_radius);
}

void Dropdown::draw_overlay(mirn::toolkit::Canvas& canvas, mirn::toolkit::Transform transform,
                            const mirn::toolkit::DrawContext& context) {
    if (!open_) return;
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    if (cairo == nullptr || frame == nullptr) return;
    const theme::Theme& theme = frame->mirn_theme();
    cairo->push();
    // popup_ is in window units, and the given transform maps it onto the canvas.
    cairo->transform(transform);
    const draw::Rect list = paint::to_draw(popup_);
    cairo->fill_rounded_rect(list, theme.corner_radius, theme.colors.card);
    cairo->stroke_rounded_rect(list.inset(0.5, 0.5), theme.corner_radius, 1.0,
                               theme.colors.card_border);
    cairo->clip(list);
    const text::TextStyle style{kTextSize * text_scale_};
    const double line = text::TextRenderer::line_height(style.size);
    // Only the rows in view are drawn, and the clip cuts off any partial row.
    const std::size_t end = std::min(options_.size(), first_row_ + visible_rows_);
    for (std::size_t i = first_row_; i < end; ++i) {
        const draw::Rect row = paint::to_draw(row_rect(i));
        if (highlight_ == i) {
            cairo->fill_rounded_rect(row.inset(3.0, 2.0), theme.corner_radius / 2.0,
                                     theme.colors.accent.with_alpha(0.25F));
        }
        // The chosen option is marked with accent text, apart from the highlight's fill.
        const bool chosen = options_[i] == shown_value();
        // A name longer than the window allows ends in an ellipsis rather than at the edge.
        const double room = std::max(0.0, row.width() - 2 * kPaddingX - kThumbWidth);
        frame->text().draw(*cairo, fitted(frame->text(), options_[i], style, room),
                           {row.x0 + kPaddingX, row.y0 + (row.height() - line) / 2.0}, style,
                           chosen ? theme.colors.accent : theme.colors.text);
    }
    // Where the rows shown are in a list that scrolls.
    if (options_.size() > visible_rows_ && visible_rows_ > 0) {
        // The thumb's length is the visible share of the track, at least kMinThumb; its position
        // is first_row_ over the largest first row. For 24 options in 12 rows the list is 336
        // high, the track 330 and the thumb 165; at first_row_ 6 the thumb sits halfway, 82.5
        // below the top inset.
        const double track = list.height() - 2 * kScrollInset;
        const double share = static_cast<double>(visible_rows_) / static_cast<double>(options_.size());
        const double thumb = std::max(kMinThumb, track * share);
        const double along = static_cast<double>(first_row_) /
                             static_cast<double>(options_.size() - visible_rows_);
        const double y = list.y0 + kScrollInset + (track - thumb) * along;
        const draw::Rect bar{list.x1 - kScrollInset - kThumbWidth, y, list.x1 - kScrollInset,
                             y + thumb};
        cairo->fill_rounded_rect(bar, kThumbWidth / 2.0, theme.colors.text_muted.with_alpha(0.5F));
    }
    cairo->pop();
}

mirn::toolkit::EventFlow Dropdown::handle_open_event(const mirn::toolkit::Event& event,
                                                     mirn::toolkit::EventContext& context) {
    if (const auto* moved = std::get_if<mirn::toolkit::PointerMoved>(&event)) {
        // Hovering moves the highlight without scrolling, and a redraw is requested only when the
        // highlight changes.
        if (auto row = row_at(moved->position); row && row != highlight_) {
            highlight_ = row;
            composition_rect_ = row_rect(*row);
            context.request_redraw();
        }
        // Pointer motion is consumed even outside the list.
        return mirn::toolkit::EventFlow::Consumed;
    }
    if (const auto* press = std::get_if<mirn::toolkit::PointerPressed>(&event)) {
        // A press on a row chooses it; anywhere else closes the list and goes no further.
        if (auto row = row_at(press->position);
            row && press->button == mirn::toolkit::PointerButton::Primary) {
            choose(*row);
        } else {
            close();
        }
        context.set_pointer_capture(false);
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    if (const auto* wheel = std::get_if<mirn::toolkit::WheelScrolled>(&event)) {
        if (mirn::toolkit::contains(popup_, wheel->position)) {
            // The wheel is rounded to whole rows: a dy of 1 gives -3 rows, towards the top.
            // Outside the list the wheel is still consumed.
            scroll_rows(static_cast<std::ptrdiff_t>(std::lround(-wheel->dy * kWheelRows)));
            context.request_redraw();
        }
        return mirn::toolkit::EventFlow::Consumed;
    }
    if (std::holds_alternative<mirn::toolkit::PointerReleased>(event)) {
        // A release is consumed whether or not it lies over the list.
        return mirn::toolkit::EventFlow::Consumed;
    }
    // Typed text and keys act only while focused; otherwise they pass on.
    if (!focused_) return mirn::toolkit::EventFlow::Ignored;
    if (const auto* typed = std::get_if<mirn::toolkit::TextEntered>(&event)) {
        type_ahead(typed->text);
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    const auto* key = std::get_if<mirn::toolkit::KeyPressed>(&event);
    if (key == nullptr) return mirn::toolkit::EventFlow::Ignored;
    // A space typed while finding an option by its beginning is part of what was typed (its
    // text follows), not a choice.
    if (key->key == mirn::toolkit::Key::Space && typed_.typing(TypeAhead::Clock::now())) {
        return mirn::toolkit::EventFlow::Consumed;
    }
    // A page is the number of rows shown, at least one.
    const auto page = static_cast<std::ptrdiff_t>(std::max<std::size_t>(visible_rows_, 1));
    switch (key->key) {
        case mirn::toolkit::Key::Up:
            move_highlight(-1);
            break;
        case mirn::toolkit::Key::Down:
            move_highlight(1);
            break;
        case mirn::toolkit::Key::PageUp:
            move_highlight(-page);
            break;
        case mirn::toolkit::Key::PageDown:
            move_highlight(page);
            break;
        case mirn::toolkit::Key::Home:
            // Home and End move by the list's length, which the clamp in move_highlight turns into
            // the first and the last option.
            move_highlight(-static_cast<std::ptrdiff_t>(options_.size()));
            break;
        case mirn::toolkit::Key::End:
            move_highlight(static_cast<std::ptrdiff_t>(options_.size()));
            break;
        case mirn::toolkit::Key::Enter:
        case mirn::toolkit::Key::Space:
            // With no highlight, Enter or Space only closes the list.
            if (highlight_) {
                choose(*highlight_);
            } else {
                close();
            }
            context.set_pointer_capture(false);
            break;
        case mirn::toolkit::Key::Escape:
            close();
            context.set_pointer_capture(false);
            break;
        case mirn::toolkit::Key::Tab:
            // Focus moves on; the list closes behind it.
            close();
            context.set_pointer_capture(false);
            context.request_redraw();
            return mirn::toolkit::EventFlow::Ignored;
        default:
            // Any other key is swallowed while the list is open, without a redraw.
            return mirn::toolkit::EventFlow::Consumed;
    }
    context.request_redraw();
    return mirn::toolkit::EventFlow::Consumed;
}

mirn::toolkit::EventFlow Dropdown::handle_event(const mirn::toolkit::Event& event,
                                                mirn::toolkit::EventContext& context) {
    // Hover tracking runs first, for every event, whether the list is open or not.
    if (track_pointer(event)) context.request_redraw();
    if (open_) return handle_open_event(event, context);
    if (const auto* press = primary_press(event);
        press && mirn::toolkit::contains(rect_, press->position)) {
        context.request_focus(*this);
        if (open()) context.set_pointer_capture(true);
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    const auto* key = std::get_if<mirn::toolkit::KeyPressed>(&event);
    // Up or Down on a focused, closed field opens the list at the chosen row rather than moving
    // the highlight.
    if (key != nullptr && focused_ &&
        (key->key == mirn::toolkit::Key::Down || key->key == mirn::toolkit::Key::Up)) {
        if (open()) context.set_pointer_capture(true);
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    return mirn::toolkit::EventFlow::Ignored;
}

void Dropdown::set_focus(bool focused) {
    focused_ = focused;
    if (!focused) close();
}

std::optional<mirn::toolkit::Rect> Dropdown::ime_cursor_rect() const {
    // The IME rectangle exists only while the list is open, and it follows the highlighted row.
    if (!open_) return std::nullopt;
    return composition_rect_;
}

std::optional<mirn::toolkit::AccessibilityNode> Dropdown::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    node.role = mirn::toolkit::Role::ComboBox;
    // The placeholder only prompts for a choice: the row's label names the list when it has one,
    // and the placeholder describes it while it shows, that is while nothing is chosen (once
    // something is, a screen reader would read the prompt after the value).
    node.label = row_label().empty() ? placeholder_ : row_label();
    if (!row_label().empty() && !placeholder_.empty() && shown_value().empty()) {
        node.description = placeholder_;
    }
    node.id = std::string(*own_id());
    if (!shown_value().empty()) node.value = shown_value();
    node.bounds = rect_;
    node.focusable = true;
    node.focused = focused_;
    node.enabled = is_enabled();
    // Collapse is offered while open and Expand while closed.
    node.actions = {
        mirn::toolkit::WidgetAction::SetValue,
        open_ ? mirn::toolkit::WidgetAction::Collapse : mirn::toolkit::WidgetAction::Expand};
    return with_waiting(std::move(node));
}

bool Dropdown::perform_action(mirn::toolkit::WidgetAction action,
                              const mirn::toolkit::ActionValue& value,
                              mirn::toolkit::ActionOrigin) {
    switch (action) {
        case mirn::toolkit::WidgetAction::Click:
            // A click toggles the list.
            if (open_) {
                close();
                return true;
            }
            return open();
        case mirn::toolkit::WidgetAction::Expand:
            return open();
        case mirn::toolkit::WidgetAction::Collapse:
            close();
            return true;
        case mirn::toolkit::WidgetAction::SetValue:
            if (const auto* text = std::get_if<std::string>(&value)) {
                // A value that is not among the options is refused.
                if (auto index = index_of(*text)) return choose(*index);
            }
            return false;
        default:
            return false;
    }
}

}  // namespace mirn::ui::controls
