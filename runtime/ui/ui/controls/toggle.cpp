/*
 * Implements an on/off switch whose value can be kept locally, read from a document key or read
 * from a local-state cell. On construction and at each sync, the control copies any new value from
 * its source. Pointer releases and the Click and SetValue accessibility actions all go through
 * set_value, which updates value_, writes it to the source and queues it on the binding. The
 * "unread" mode disables the switch, hides the knob and leaves out the checked state, so every
 * path that changes the value refuses while it is set.
 */
#include "ui/controls/toggle.hpp"

#include "ui/controls/paint.hpp"

namespace mirn::ui::controls {
namespace {

// Fixed 40 by 22 point size; shrink 0 keeps a crowded row from squeezing the track, so the knob
// arithmetic in draw stays valid.
layout::Style toggle_style() {
    layout::Style style;
    style.width = layout::Dimension::points(Toggle::kWidth);
    style.height = layout::Dimension::points(Toggle::kHeight);
    style.shrink = 0.0;
    style.align_self = layout::Align::end;
    return style;
}

}  // namespace

Toggle::Toggle(std::string name, DocumentKey key)
    : BoundControl(toggle_style()), name_(std::move(name)), source_(std::move(key)) {
    // Shows the stored value on the first frame; if the key holds no bool, value_ stays false.
    if (auto stored = source_.take_change()) value_ = *stored;
}

Toggle::Toggle(std::string name, bool value)
    : BoundControl(toggle_style()), name_(std::move(name)), value_(value) {}

std::unique_ptr<Toggle> Toggle::from_state(std::string name, mirn::toolkit::LocalState<bool> cell) {
    // Built through the bool constructor, so it starts at false before the cell is attached; a
    // fresh source has no seen version, so the first take_change always returns the cell's value.
    auto toggle = std::make_unique<Toggle>(std::move(name));
    toggle->source_ = ValueSource<bool>(std::move(cell));
    if (auto stored = toggle->source_.take_change()) toggle->value_ = *stored;
    return toggle;
}

Toggle& Toggle::with_id(std::string id) {
    id_ = std::move(id);
    return *this;
}

Toggle& Toggle::with_state_unread() {
    // Disabling as well blocks set_value, pointer flips and actions, and draw fades the control
    // with the disabled alpha.
    unread_ = true;
    set_enabled(false);
    return *this;
}

std::optional<std::string_view> Toggle::own_id() const {
    return mirn::toolkit::optional_id_or(id_, mirn::toolkit::kToggleDefaultId);
}

bool Toggle::set_value(bool value) {
    // Refuses before touching anything, so a disabled or unread switch reports false to both
    // pointer and accessibility callers.
    if (!is_enabled() || unread_) return false;
    note_interaction();
    value_ = value;
    // Writing through the source records what was written, so the next sync's take_change does not
    // report this change back as news.
    source_.write(value);
    binding_.queue(value, invocations());
    return true;
}

void Toggle::sync(mirn::toolkit::SyncContext&) {
    // Overwrites value_ only when the source changed since it was last read or written, so an
    // unchanged source never undoes a local flip.
    if (auto stored = source_.take_change()) value_ = *stored;
}

void Toggle::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    // Draws only on a Cairo canvas within a frame; any other canvas gets nothing.
    if (cairo == nullptr || frame == nullptr) return;
    const theme::Palette& colors = frame->mirn_theme().colors;
    const draw::Rect track = paint::to_draw(rect_);
    // Half the height (11 for the 22-point track) makes both ends semicircles.
    const double radius = track.height() / 2.0;
    const bool enabled = is_enabled();
    // Everything until pop_alpha is drawn into one group and faded together; both return paths
    // below pop it before leaving.
    if (!enabled) cairo->push_alpha(paint::kDisabledAlpha, track);
    if (unread_) {
        // No knob on either side: a short bar in the middle, where neither state is.
        cairo->fill_rounded_rect(track, radius, colors.track);
        const draw::Point centre = track.centre();
        // With radius 11, half is 8, so the bar is 16 wide and 3 tall, centred where neither knob
        // position lies.
        const double half = radius - 3.0;
        cairo->fill_rounded_rect({centre.x - half, centre.y - 1.5, centre.x + half, centre.y + 1.5},
                                 1.5, colors.text);
        if (!enabled) cairo->pop_alpha();
        // Drawn after the alpha group is popped, so the ring stays at full opacity even when
        // disabled.
        if (focused_) paint::focus_ring(*cairo, *frame, track, radius);
        return;
    }
    cairo->fill_rounded_rect(track, radius, value_ ? colors.accent : colors.track);
    if (enabled && hovered()) cairo->fill_rounded_rect(track, radius, colors.hover);
    const double knob = radius - 3.0;
    // The knob's centre sits one radius in from the chosen end: on a track from x 0 to 40, that is
    // 29 when on and 11 when off, leaving a 3-point margin around the 8-radius knob.
    const double x = value_ ? track.x1 - radius : track.x0 + radius;
    cairo->fill_circle({x, track.centre().y}, knob, value_ ? colors.on_accent : colors.text);
    if (!enabled) cairo->pop_alpha();
    if (focused_) paint::focus_ring(*cairo, *frame, track, radius);
}

mirn::toolkit::EventFlow Toggle::handle_event(const mirn::toolkit::Event& event,
                                              mirn::toolkit::EventContext& context) {
    // Read before track_pointer updates the pointer state, so the release branch still knows
    // whether a press preceded it.
    const bool was_pressed = pressed();
    if (track_pointer(event)) context.request_redraw();
    // A press only takes focus; the value flips on the matching release.
    if (const auto* press = primary_press(event);
        press && mirn::toolkit::contains(rect_, press->position)) {
        context.request_focus(*this);
        return mirn::toolkit::EventFlow::Consumed;
    }
    if (const auto* release = std::get_if<mirn::toolkit::PointerReleased>(&event);
        release && was_pressed && release->button == mirn::toolkit::PointerButton::Primary) {
        // Released outside the track, the press is dropped without a change but still consumed and
        // redrawn.
        if (mirn::toolkit::contains(rect_, release->position)) set_value(!value_);
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    return mirn::toolkit::EventFlow::Ignored;
}

std::optional<mirn::toolkit::AccessibilityNode> Toggle::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    node.role = mirn::toolkit::Role::Toggle;
    node.label = accessible_name(name_);
    node.id = std::string(*own_id());
    node.bounds = rect_;
    node.focusable = true;
    node.focused = focused_;
    node.enabled = is_enabled();
    // An unread switch exposes no checked state and no actions.
    if (unread_) return with_waiting(std::move(node));
    node.checked = value_;
    node.actions = {mirn::toolkit::WidgetAction::Click, mirn::toolkit::WidgetAction::SetValue};
    return with_waiting(std::move(node));
}

bool Toggle::perform_action(mirn::toolkit::WidgetAction action,
                            const mirn::toolkit::ActionValue& value, mirn::toolkit::ActionOrigin) {
    switch (action) {
        case mirn::toolkit::WidgetAction::Click:
            // Click flips like a pointer release; SetValue needs a bool payload, and any other
            // payload or action returns false.
            return set_value(!value_);
        case mirn::toolkit::WidgetAction::SetValue:
            if (const bool* b = std::get_if<bool>(&value)) return set_value(*b);
            return false;
        default:
            return false;
    }
}

}  // namespace mirn::ui::controls
