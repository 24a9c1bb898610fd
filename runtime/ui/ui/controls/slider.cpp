/*
 * Holds a number inside a `SliderRange` and lets the person change it by pointer, by keys and by
 * accessibility actions. Every change passes through `SliderRange::fit`. `set_value` writes the
 * value source and queues the binding at once. A drag (`drag_to`) writes the source at each move
 * but queues the binding only with live changes, or else once in `end_drag`. `sync` takes stored
 * values except during a drag. `dragging_`, `drag_start_` and `grab_offset_` carry the drag from
 * press to release, or to loss of focus.
 */
#include "ui/controls/slider.hpp"

#include <algorithm>
#include <cmath>

#include "ui/controls/paint.hpp"

namespace mirn::ui::controls {
namespace {

layout::Style slider_style() {
    layout::Style style;
    style.height = layout::Dimension::points(Slider::kHeight);
    style.min_width = layout::Dimension::points(Slider::kMinWidth);
    style.width = layout::Dimension::percent(100.0);
    return style;
}

}  // namespace

// Sorting the ends lets a range whose minimum exceeds its maximum still clamp correctly.
double SliderRange::fit(double value) const {
    const double low = std::min(minimum, maximum);
    const double high = std::max(minimum, maximum);
    if (std::isnan(value)) return low;
    double v = std::clamp(value, low, high);
    if (step > 0.0 && std::isfinite(step)) {
        // Steps count from the low end. For 0..10 with step 4, a value of 10 gives 2.5, which
        // rounds to 3 and so to 12.
        v = low + std::round((v - low) / step) * step;
        // The second clamp pulls a rounded-up step back inside: 12 becomes 10. A step that is
        // zero, negative or infinite means no snapping.
        v = std::clamp(v, low, high);
    }
    return v;
}

Slider::Slider(std::string name, SliderRange range, DocumentKey key)
    : BoundControl(slider_style()), name_(std::move(name)), range_(range), source_(std::move(key)) {
    // A key with no value yet starts the slider at the minimum.
    value_ = range_.fit(source_.take_change().value_or(range_.minimum));
}

Slider::Slider(std::string name, SliderRange range, double value)
    : BoundControl(slider_style()),
      name_(std::move(name)),
      range_(range),
      value_(range.fit(value)) {}

std::unique_ptr<Slider> Slider::from_state(std::string name, SliderRange range,
                                           mirn::toolkit::LocalState<double> cell) {
    // The slider is built at the minimum first, then given the state cell. It adopts the cell's
    // stored value only if the cell has one.
    auto slider = std::make_unique<Slider>(std::move(name), range, range.minimum);
    slider->source_ = ValueSource<double>(std::move(cell));
    if (auto stored = slider->source_.take_change()) slider->value_ = range.fit(*stored);
    return slider;
}

Slider& Slider::with_id(std::string id) {
    id_ = std::move(id);
    return *this;
}

Slider& Slider::with_live_changes() {
    live_ = true;
    return *this;
}

Slider& Slider::with_value_unread() {
    unread_ = true;
    set_enabled(false);
    return *this;
}

std::optional<std::string_view> Slider::own_id() const {
    return mirn::toolkit::optional_id_or(id_, mirn::toolkit::kSliderDefaultId);
}

bool Slider::set_value(double value) {
    // A disabled or unread slider refuses the change and reports false, so accessibility actions
    // see the failure.
    if (!is_enabled() || unread_) return false;
    note_interaction();
    const double fitted = range_.fit(value);
    // An unchanged fitted value counts as success but writes and sends nothing. Pressing Home at
    // the minimum sends nothing.
    if (fitted == value_) return true;
    value_ = fitted;
    source_.write(value_);
    // Keys and actions send their change at once, unlike a drag.
    binding_.queue(value_, invocations());
    return true;
}

void Slider::sync(mirn::toolkit::SyncContext&) {
    // The person's drag wins over a value arriving meanwhile.
    if (auto stored = source_.take_change(); stored && !dragging_) value_ = range_.fit(*stored);
}

double Slider::value_at(double x) const {
    // The usable track excludes a knob radius at each end, so the knob's centre at either end
    // stays inside the rectangle.
    const double left = rect_.x0 + kKnobRadius;
    const double width = rect_.width() - 2 * kKnobRadius;
    if (width <= 0.0) return range_.minimum;
    // For a 116-wide rectangle at x0 0, the track runs from 8 over 100, and x = 58 gives share
    // 0.5. A track with no width gives the minimum.
    const double share = std::clamp((x - left) / width, 0.0, 1.0);
    return range_.minimum + share * (range_.maximum - range_.minimum);
}

double Slider::knob_x() const {
    const double left = rect_.x0 + kKnobRadius;
    const double right = rect_.x1 - kKnobRadius;
    const double span = range_.maximum - range_.minimum;
    // An empty span puts the knob at the left end instead of dividing by zero.
    const double share = span != 0.0 ? (value_ - range_.minimum) / span : 0.0;
    return left + (right - left) * std::clamp(share, 0.0, 1.0);
}

void Slider::drag_to(double x) {
    if (!is_enabled() || unread_) return;
    note_interaction();
    // The grab offset shifts the pointer to the knob's centre. A knob at 100 taken at 104 has
    // offset −4, so the press reads x = 100 and the value does not jump.
    const double fitted = range_.fit(value_at(x + grab_offset_));
    if (fitted == value_) return;
    value_ = fitted;
    source_.write(value_);
    // The source follows every move, but the binding hears each move only with live changes.
    if (live_) binding_.queue(value_, invocations());
}

void Slider::end_drag() {
    if (!dragging_) return;
    dragging_ = false;
    // The change is already sent when live, and nothing is sent when the value is back where the
    // drag began. A drag with no known start always sends.
    const bool sent = live_ || (drag_start_ && *drag_start_ == value_);
    if (!sent && is_enabled() && !unread_) binding_.queue(value_, invocations());
}

bool Slider::resume_pointer_capture() {
    if (!is_enabled() || unread_) return false;
    // A resumed drag has no grab offset and no start value, so `end_drag` sends whatever value it
    // ends on.
    dragging_ = true;
    grab_offset_ = 0.0;
    drag_start_.reset();
    return true;
}

double Slider::key_step() const {
    // Without a step the key step is a hundredth of the range: 0.01 for 0..1.
    if (range_.step > 0.0) return range_.step;
    return (range_.maximum - range_.minimum) / 100.0;
}

void Slider::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    if (cairo == nullptr || frame == nullptr) return;
    const theme::Palette& colors = frame->mirn_theme().colors;
    const bool enabled = is_enabled();
    // A disabled slider is drawn under reduced alpha, which is popped on each return path.
    if (!enabled) cairo->push_alpha(paint::kDisabledAlpha, paint::to_draw(rect_));
    const double cy = (rect_.y0 + rect_.y1) / 2.0;
    const double left = rect_.x0 + kKnobRadius;
    const double right = rect_.x1 - kKnobRadius;
    const double knob = knob_x();
    const double half = kTrackHeight / 2.0;
    cairo->fill_rounded_rect({left, cy - half, right, cy + half}, half, colors.track);
    // An unread slider shows its bare track with no fill or knob.
    if (unread_) {
        if (!enabled) cairo->pop_alpha();
        return;
    }
    cairo->fill_rounded_rect({left, cy - half, knob, cy + half}, half, colors.accent);
    // The knob grows by 1 while hovered or dragged, but only when enabled.
    const double radius = kKnobRadius + ((hovered() || dragging_) && enabled ? 1.0 : 0.0);
    cairo->fill_circle({knob, cy}, radius, colors.accent);
    // The inner circle, 3 smaller in the on-accent colour, leaves a 3-wide accent rim.
    cairo->fill_circle({knob, cy}, radius - 3.0, colors.on_accent);
    if (!enabled) cairo->pop_alpha();
    // The ring is drawn after the alpha is popped, so it stays at full strength on a disabled
    // slider.
    if (focused_) {
        cairo->stroke_circle({knob, cy}, radius + paint::kFocusRingGap + 1.0,
                             paint::kFocusRingWidth, colors.focus_ring);
    }
}

mirn::toolkit::EventFlow Slider::handle_event(const mirn::toolkit::Event& event,
                                              mirn::toolkit::EventContext& context) {
    if (track_pointer(event)) context.request_redraw();
    if (const auto* press = primary_press(event)) {
        if (!mirn::toolkit::contains(rect_, press->position))
            return mirn::toolkit::EventFlow::Ignored;
        context.request_focus(*this);
        // A disabled or unread slider still takes focus on a press but starts no drag.
        if (!is_enabled() || unread_) return mirn::toolkit::EventFlow::Consumed;
        dragging_ = true;
        drag_start_ = value_;
        // Taken by the knob, the value stays; pressed elsewhere on the track, it moves there.
        const double off_knob = knob_x() - press->position.x;
        // Within a knob radius of the knob's centre, the offset keeps the value where it is.
        // Further out, the offset is 0 and the value jumps to the press point.
        grab_offset_ = std::abs(off_knob) <= kKnobRadius ? off_knob : 0.0;
        context.set_pointer_capture(true);
        // The press is applied at once, so a click on the track moves the value without any
        // motion.
        drag_to(press->position.x);
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    if (const auto* moved = std::get_if<mirn::toolkit::PointerMoved>(&event); moved && dragging_) {
        drag_to(moved->position.x);
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    if (const auto* release = std::get_if<mirn::toolkit::PointerReleased>(&event);
        release && dragging_ && release->button == mirn::toolkit::PointerButton::Primary) {
        // The release position is applied before `end_drag` compares against the start value and
        // sends.
        drag_to(release->position.x);
        end_drag();
        context.set_pointer_capture(false);
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    const auto* key = std::get_if<mirn::toolkit::KeyPressed>(&event);
    if (key == nullptr || !focused_) return mirn::toolkit::EventFlow::Ignored;
    // Page keys move a tenth of the range but never less than a step. For 0..100 with step 1 that
    // is 10; with step 25 it is 25.
    const double page = std::max(key_step(), (range_.maximum - range_.minimum) / 10.0);
    bool handled = true;
    switch (key->key) {
        case mirn::toolkit::Key::Left:
        case mirn::toolkit::Key::Down:
            // Left and Down both decrease the value, and Right and Up increase it.
            step_by(-key_step());
            break;
        case mirn::toolkit::Key::Right:
        case mirn::toolkit::Key::Up:
            step_by(key_step());
            break;
        case mirn::toolkit::Key::PageDown:
            step_by(-page);
            break;
        case mirn::toolkit::Key::PageUp:
            step_by(page);
            break;
        case mirn::toolkit::Key::Home:
            // Home and End go through `set_value`, so they are fitted and sent like any key.
            set_value(range_.minimum);
            break;
        case mirn::toolkit::Key::End:
            set_value(range_.maximum);
            break;
        default:
            handled = false;
            break;
    }
    if (!handled) return mirn::toolkit::EventFlow::Ignored;
    context.request_redraw();
    return mirn::toolkit::EventFlow::Consumed;
}

void Slider::set_focus(bool focused) {
    focused_ = focused;
    // A drag ends with the focus (the window lost it, or focus moved by keyboard mid-drag),
    // and the value it shows is the one sent.
    if (!focused) end_drag();
}

std::optional<mirn::toolkit::AccessibilityNode> Slider::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    node.role = mirn::toolkit::Role::Slider;
    node.label = accessible_name(name_);
    // This relies on `own_id()` holding a value.
    node.id = std::string(*own_id());
    // An unread slider reports no value, and below, no actions.
    if (!unread_) node.value = shortest_number(value_);
    // The step the keys move it by, which a screen reader steps with too.
    node.range = mirn::toolkit::NumericRange{range_.minimum, range_.maximum, key_step()};
    node.bounds = rect_;
    node.focusable = true;
    node.focused = focused_;
    node.enabled = is_enabled();
    if (unread_) return with_waiting(std::move(node));
    node.actions = {mirn::toolkit::WidgetAction::SetValue, mirn::toolkit::WidgetAction::Increment,
                    mirn::toolkit::WidgetAction::Decrement};
    return with_waiting(std::move(node));
}

bool Slider::perform_action(mirn::toolkit::WidgetAction action,
                            const mirn::toolkit::ActionValue& value, mirn::toolkit::ActionOrigin) {
    switch (action) {
        case mirn::toolkit::WidgetAction::SetValue:
            // SetValue needs a double payload. Any other payload is refused.
            if (const double* d = std::get_if<double>(&value)) return set_value(*d);
            return false;
        case mirn::toolkit::WidgetAction::Increment:
            return step_by(key_step());
        case mirn::toolkit::WidgetAction::Decrement:
            return step_by(-key_step());
        default:
            return false;
    }
}

}  // namespace mirn::ui::controls
