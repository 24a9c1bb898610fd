/*
 * A time-zone map widget: each ZoneRecord is drawn as a dot, placed by an equirectangular
 * projection onto the inset map rectangle, and the current zone is drawn in the accent colour. The
 * pointer hovers and picks dots. While focused, the arrow keys move a keyboard highlight to the
 * nearest zone in that direction, and Enter or Space picks it. A pick goes through commit, which
 * sets the shown zone and emits its name when an emitter was given. Layout goes build_layout, then
 * apply_layout, then place, which sets rect_. Hit testing and drawing use rect_, and
 * carry_over_from keeps a moved keyboard highlight across rebuilds.
 */
#include "panes/time_date/time_zone_map.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "toolkit/geometry.hpp"
#include "ui/draw/cairo_canvas.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/text/text_renderer.hpp"
#include "ui/widget/geometry.hpp"

namespace settings::panes::time_date {
namespace {

namespace draw = mirn::ui::draw;
namespace layout = mirn::ui::layout;

constexpr double kCaptionSize = 11.0;
constexpr double kCurrentDotRadius = 4.5;
constexpr double kDotRadius = 2.2;
constexpr double kRingGap = 4.0;
constexpr double kRingWidth = 2.0;
constexpr double kGridWidth = 1.0;
// Ordinary dots are drawn at two-thirds opacity so that the current dot stands out.
constexpr float kDotAlpha = 2.0F / 3.0F;
// Grid lines every 60° of longitude and every 45° of latitude, projected like the dots.
constexpr double kMeridians[] = {-120.0, -60.0, 0.0, 60.0, 120.0};
constexpr double kParallels[] = {-45.0, 0.0, 45.0};

// Records store coordinates in millionths of a degree: -73935242 gives -73.935242.
double degrees(std::int32_t micro) { return static_cast<double>(micro) / 1'000'000.0; }

}  // namespace

TimeZoneMap::TimeZoneMap(std::vector<ZoneRecord> records, std::string current,
                         std::optional<mirn::toolkit::ActionEmitter<std::string>> emitter)
    : records_(std::move(records)), current_(std::move(current)), emitter_(std::move(emitter)) {
    // Starts on the current zone, or empty when that name has no record.
    highlight_ = index_of(current_);
}

// A linear scan; with duplicate names, the first record wins.
std::optional<std::size_t> TimeZoneMap::index_of(std::string_view name) const {
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].name == name) return i;
    }
    return std::nullopt;
}

void TimeZoneMap::place(mirn::toolkit::Rect rect) {
    rect_ = rect;
    laid_out_ = true;
    redraw_ = true;
}

mirn::toolkit::Rect TimeZoneMap::map_rect() const {
    // The max keeps the map at least one unit wide and tall, so the projection never divides into
    // a zero or negative size when the widget is smaller than its insets.
    return {rect_.x0 + kInset, rect_.y0 + kInset,
            std::max(rect_.x1 - kInset, rect_.x0 + kInset + 1),
            std::max(rect_.y1 - kBottomInset, rect_.y0 + kInset + 1)};
}

mirn::toolkit::Point TimeZoneMap::project(std::size_t index) const {
    // An index out of range maps to the origin rather than reading past the records.
    if (index >= records_.size()) return {0.0, 0.0};
    const mirn::toolkit::Rect map = map_rect();
    const double longitude = degrees(records_[index].longitude);
    const double latitude = degrees(records_[index].latitude);
    // Example: a map 360 wide from x0 = 0 puts longitude 0 at x = 180; latitude 90 lands on y0 and
    // latitude -90 on y1.
    return {map.x0 + map.width() * (longitude + 180.0) / 360.0,
            map.y0 + map.height() * (90.0 - latitude) / 180.0};
}

std::optional<std::size_t> TimeZoneMap::zone_at(mirn::toolkit::Point point) const {
    // Bounds are tested against the whole widget, including the inset and caption band, not just
    // the map rectangle.
    if (point.x < rect_.x0 || point.x >= rect_.x1 || point.y < rect_.y0 || point.y >= rect_.y1) {
        return std::nullopt;
    }
    std::optional<std::size_t> best;
    double best_distance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const mirn::toolkit::Point dot = project(i);
        const double distance = std::hypot(point.x - dot.x, point.y - dot.y);
        // The nearest dot within kHitRadius wins; because the test is strict, a tie keeps the
        // earlier record.
        if (distance <= kHitRadius && distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

void TimeZoneMap::carry_over_from(const mirn::toolkit::Widget& before) {
    // Only a focused map with a highlight inside its records passes anything on; a widget of
    // another type passes nothing.
    const auto* shown = dynamic_cast<const TimeZoneMap*>(&before);
    if (shown == nullptr || !shown->focused_ || !shown->highlight_ ||
        *shown->highlight_ >= shown->records_.size()) {
        return;
    }
    const std::string& moved_to = shown->records_[*shown->highlight_].name;
    // A highlight on the zone in force is where focus puts it anyway: only a move is carried.
    if (moved_to == shown->current_) return;
    // Carried by name because the new table may order zones differently; a name missing from it
    // leaves the constructor's highlight in place.
    if (const std::optional<std::size_t> index = index_of(moved_to)) highlight_ = index;
}

void TimeZoneMap::move_highlight(int dx, int dy) {
    if (records_.empty()) return;
    // Starts from the highlight, else the current zone, else the first record.
    const std::size_t start = highlight_.value_or(index_of(current_).value_or(0));
    if (start >= records_.size()) return;
    const ZoneRecord& from = records_[start];
    std::optional<std::size_t> best;
    double best_score = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < records_.size(); ++j) {
        if (j == start) continue;
        const double east = degrees(records_[j].longitude) - degrees(from.longitude);
        const double south = degrees(from.latitude) - degrees(records_[j].latitude);
        // east and south grow eastward and southward, so along is the step measured in the arrow's
        // direction (dx, dy).
        const double along = east * dx + south * dy;
        // Only zones strictly ahead count; if none lie ahead, the highlight stays where it is.
        if (along <= 0.0) continue;
        // The cross term is the distance off the arrow's axis. Example: Right (1, 0) to a zone 10°
        // east and 2° south gives along 10 and a sideways distance of 2.
        const double score = along + kSidewaysWeight * std::abs(east * dy - dx * south);
        if (score < best_score) {
            best = j;
            best_score = score;
        }
    }
    if (best && best != highlight_) {
        highlight_ = best;
        redraw_ = true;
    }
}

void TimeZoneMap::commit(std::size_t index) {
    // Picking the zone already in force does nothing and sends nothing, as does picking on a
    // disabled map.
    if (!enabled_ || index >= records_.size() || records_[index].name == current_) return;
    current_ = records_[index].name;
    highlight_ = index;
    redraw_ = true;
    // A refused emission has nowhere to go: the zone is shown as chosen and nothing is sent.
    if (emitter_) (void)emitter_->emit(current_);
}

mirn::toolkit::LayoutNode TimeZoneMap::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    // With no layout session there is no node, and the map is never placed.
    if (session == nullptr) return {};
    layout::Style style;
    style.width = layout::Dimension::percent(100);
    // Full width at a fixed height; a shrink of zero keeps that height when space runs short.
    style.height = layout::Dimension::points(kHeight);
    style.shrink = 0.0;
    node_ = session->add_node(style);
    session->register_widget(node_, *this);
    return node_;
}

void TimeZoneMap::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                               mirn::toolkit::Point origin) {
    if (const layout::Session* session = layout::Session::find(layout)) {
        place(session->place(node_, origin));
    }
}

std::optional<std::size_t> TimeZoneMap::emphasised() const {
    // Hover takes priority; the keyboard highlight is shown only while the map has focus.
    std::optional<std::size_t> index = hovered_;
    if (!index && focused_) index = highlight_;
    if (index && *index < records_.size()) return index;
    return std::nullopt;
}

void TimeZoneMap::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const mirn::ui::render::FrameContext* frame = mirn::ui::render::FrameContext::find(context);
    if (cairo == nullptr || frame == nullptr) return;
    const auto& theme = frame->mirn_theme();
    const auto& colors = theme.colors;
    const draw::Rect box = mirn::ui::widget::to_draw(rect_);
    cairo->fill_rounded_rect(box, theme.card_radius, colors.card);
    // The border is drawn half a unit inside the box and the focus ring half its width inside, so
    // both stay within rect_.
    cairo->stroke_rounded_rect(box.inset(0.5, 0.5), theme.card_radius, 1.0, colors.card_border);
    if (focused_) {
        cairo->stroke_rounded_rect(box.inset(kRingWidth / 2.0, kRingWidth / 2.0), theme.card_radius,
                                   kRingWidth, colors.focus_ring);
    }

    const mirn::toolkit::Rect map = map_rect();
    cairo->stroke_rect(mirn::ui::widget::to_draw(map), kGridWidth, colors.card_border);
    for (double longitude : kMeridians) {
        const double x = map.x0 + map.width() * (longitude + 180.0) / 360.0;
        cairo->line({x, map.y0}, {x, map.y1}, kGridWidth, colors.card_border.to_toolkit());
    }
    for (double latitude : kParallels) {
        const double y = map.y0 + map.height() * (90.0 - latitude) / 180.0;
        cairo->line({map.x0, y}, {map.x1, y}, kGridWidth, colors.card_border.to_toolkit());
    }

    const mirn::ui::text::TextStyle caption_style{theme.text_size(kCaptionSize)};
    // With no records, only the grid and the message are drawn: no dots and no caption.
    if (records_.empty()) {
        const double middle = (map.y0 + map.y1) / 2.0;
        frame->text().draw(*cairo, kNoCoordinatesText, {map.x0 + 8.0, middle - 6.0}, caption_style,
                           colors.text_muted, std::max(map.width() - 16.0, 1.0));
        return;
    }

    const std::optional<std::size_t> current = index_of(current_);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        // Comparing with an empty optional is always false, so every dot is drawn when the current
        // zone has no record.
        if (i == current) continue;
        const mirn::toolkit::Point dot = project(i);
        cairo->fill_circle({dot.x, dot.y}, kDotRadius, colors.text_muted.with_alpha(kDotAlpha));
    }
    // The current zone is drawn last so that neighbours never cover it.
    if (current) {
        const mirn::toolkit::Point dot = project(*current);
        cairo->fill_circle({dot.x, dot.y}, kCurrentDotRadius, colors.accent);
    }
    const std::optional<std::size_t> emphasis = emphasised();
    if (emphasis) {
        const mirn::toolkit::Point dot = project(*emphasis);
        // The ring's size follows the dot it surrounds, so it keeps the same gap around the larger
        // current dot.
        const double radius = (*emphasis == current ? kCurrentDotRadius : kDotRadius) + kRingGap;
        cairo->stroke_circle({dot.x, dot.y}, radius, kRingWidth, colors.text);
    }

    // The caption names the emphasised zone's city and region. Otherwise it reads "No zone
    // reported" when the name is empty, as the view passes for an unreported zone, or names the
    // selected zone.
    const std::string caption = emphasis
                                    ? records_[*emphasis].city + " — " + records_[*emphasis].region
                                    : current_.empty() ? std::string("No zone reported")
                                                       : "Selected: " + current_;
    frame->text().draw(*cairo, caption, {rect_.x0 + 10.0, rect_.y1 - 23.0}, caption_style,
                       colors.text_muted, std::max(rect_.width() - 20.0, 1.0));
}

mirn::toolkit::EventFlow TimeZoneMap::handle_event(const mirn::toolkit::Event& event,
                                                   mirn::toolkit::EventContext& context) {
    // Positions arrive in the same logical units as the layout, so they are used as they are.
    if (const auto* moved = std::get_if<mirn::toolkit::PointerMoved>(&event)) {
        pointer_ = moved->position;
        const std::optional<std::size_t> hit = zone_at(pointer_);
        // A move that stays on the same dot, or between two empty spots, asks for no redraw.
        if (hit == hovered_) return mirn::toolkit::EventFlow::Ignored;
        hovered_ = hit;
        redraw_ = true;
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    if (std::holds_alternative<mirn::toolkit::PointerLeft>(event)) {
        if (hovered_) {
            hovered_.reset();
            redraw_ = true;
            context.request_redraw();
        }
        // Returned as ignored even after the hover is cleared, so the event still travels on.
        return mirn::toolkit::EventFlow::Ignored;
    }
    if (const auto* press = std::get_if<mirn::toolkit::PointerPressed>(&event)) {
        // A press on the map but away from any dot is still consumed and gives the map focus.
        if (press->button != mirn::toolkit::PointerButton::Primary || !enabled_ ||
            !mirn::toolkit::contains(rect_, press->position)) {
            return mirn::toolkit::EventFlow::Ignored;
        }
        pointer_ = press->position;
        // A press on the map gives it the keyboard, as on any control: the arrows then move on
        // from the zone just picked.
        if (is_focusable()) context.request_focus(*this);
        if (const std::optional<std::size_t> hit = zone_at(pointer_)) commit(*hit);
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    const auto* key = std::get_if<mirn::toolkit::KeyPressed>(&event);
    // Keys are handled only while the map has focus; any other event is ignored.
    if (key == nullptr || !focused_) return mirn::toolkit::EventFlow::Ignored;
    switch (key->key) {
        case mirn::toolkit::Key::Right:
            move_highlight(1, 0);
            break;
        case mirn::toolkit::Key::Left:
            move_highlight(-1, 0);
            break;
        case mirn::toolkit::Key::Down:
            move_highlight(0, 1);
            break;
        case mirn::toolkit::Key::Up:
            move_highlight(0, -1);
            break;
        case mirn::toolkit::Key::Enter:
        case mirn::toolkit::Key::Space:
            // set_focus has already put a highlight in place whenever there are records.
            if (highlight_) commit(*highlight_);
            break;
        default:
            return mirn::toolkit::EventFlow::Ignored;
    }
    context.request_redraw();
    return mirn::toolkit::EventFlow::Consumed;
}

std::optional<mirn::toolkit::CursorCode> TimeZoneMap::cursor_at(mirn::toolkit::Point point) const {
    // The pointing hand appears only over a dot that can be picked.
    if (enabled_ && zone_at(point)) return mirn::toolkit::kCursorPointingHand;
    return std::nullopt;
}

std::optional<std::string_view> TimeZoneMap::tooltip() const {
    // The tooltip is the full zone name, while the caption shows city and region.
    if (hovered_ && *hovered_ < records_.size()) return records_[*hovered_].name;
    return std::nullopt;
}

void TimeZoneMap::set_focus(bool focused) {
    // Gaining focus starts the highlight on the current zone or the first record. Losing focus
    // keeps the highlight for the next time the map is focused.
    if (focused && !highlight_) highlight_ = index_of(current_).value_or(0);
    if (focused != focused_) redraw_ = true;
    focused_ = focused;
}

std::optional<mirn::toolkit::AccessibilityNode> TimeZoneMap::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    // Picking one of many is what the tree's list role stands for.
    node.role = mirn::toolkit::Role::List;
    node.label = std::string(kTimeZoneMapLabel);
    node.id = std::string(kTimeZoneMapId);
    node.description = std::string(kTimeZoneMapDescription);
    // The value reports the highlight when there is one, so that moving with the arrows is
    // announced before a pick.
    node.value =
        highlight_ && *highlight_ < records_.size() ? records_[*highlight_].name : current_;
    node.bounds = rect_;
    node.focusable = is_focusable();
    node.focused = focused_;
    node.enabled = takes_picks();
    node.actions = {mirn::toolkit::WidgetAction::Click, mirn::toolkit::WidgetAction::Focus,
                    mirn::toolkit::WidgetAction::SetValue};
    return node;
}

bool TimeZoneMap::perform_action(mirn::toolkit::WidgetAction action,
                                 const mirn::toolkit::ActionValue& value,
                                 mirn::toolkit::ActionOrigin) {
    if (!enabled_) return false;
    if (action == mirn::toolkit::WidgetAction::Click) {
        // Reports true even when the target is already current and commit therefore sends nothing.
        const std::optional<std::size_t> target = highlight_ ? highlight_ : index_of(current_);
        if (!target) return false;
        commit(*target);
        return true;
    }
    if (action == mirn::toolkit::WidgetAction::SetValue) {
        const auto* name = std::get_if<std::string>(&value);
        if (name == nullptr) return false;
        // SetValue takes only an exact name from the records; any other value returns false.
        const std::optional<std::size_t> target = index_of(*name);
        if (!target) return false;
        commit(*target);
        return true;
    }
    return false;
}

std::optional<mirn::actions::ControlInvocation> TimeZoneMap::take_control_invocation() {
    // A disabled map has no emitter, so it yields no invocation.
    if (!emitter_) return std::nullopt;
    return emitter_->take_control_invocation();
}

}  // namespace settings::panes::time_date
