/*
 * Holds what controls share: naming for assistive technology, layout through the layout session,
 * the dimmed and outlined look of a waiting change, and hover and press tracking.
 * take_control_invocation hands out queued invocations oldest first. If a control's own name is a
 * key or its id, the row label names it instead. Free helpers pick pointer positions and primary
 * presses out of events and print numbers in their shortest form.
 */
#include "ui/controls/control.hpp"

#include <charconv>

#include "log/log.hpp"
#include "ui/controls/paint.hpp"
#include "ui/layout/session.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::controls {

void warn_refused_invocation(const actions::ActionError& error) {
    log::warn("control invocation refused", {log::Field{log::field::kError, error.text()}});
}

std::optional<std::string_view> Control::id() const { return own_id(); }

// Only space, tab and newline count as whitespace, and only the first dot is checked. "a.b" and
// "settings.power.auto_suspend" pass. "Auto suspend", ".x" and "x." fail, because the first dot
// needs text on both sides.
bool reads_as_key(std::string_view name) {
    if (name.empty() || name.find_first_of(" \t\n") != std::string_view::npos) return false;
    const std::size_t dot = name.find('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < name.size();
}

// "Volume" is kept as it is. A name equal to the control's id, or reading as a key, gives way to
// the row label. With no row label the name is returned unchanged, even when empty.
std::string Control::accessible_name(std::string_view own) const {
    // A control named after its own id is named by a key, even one with spaces in it.
    const bool readable = !own.empty() && !reads_as_key(own) && own != own_id();
    if (readable || row_label_.empty()) return std::string(own);
    return row_label_;
}

void Control::set_interaction_environment(
    const mirn::toolkit::InteractionEnvironment& environment) {
    environment_ = environment;
    // While reduce_motion is on, each call clears the interacted flag.
    if (environment.reduce_motion) interacted_ = false;
}

// Without a session the node is empty and nothing is registered; otherwise the node uses style_ as
// it is.
mirn::toolkit::LayoutNode Control::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    node_ = session->add_node(style_);
    session->register_widget(node_, *this);
    return node_;
}

void Control::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                           mirn::toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(layout);
    // Without a session rect_ keeps its previous value.
    if (session == nullptr) return;
    rect_ = session->place(node_, origin);
}

namespace {

// How much of a waiting change shows through, and how far outside the control its outline runs.
constexpr double kWaitingAlpha = 0.6;
constexpr double kWaitingOutlineGap = 3.0;
constexpr double kWaitingOutlineWidth = 1.5;

}  // namespace

void Control::draw_with_presence(mirn::toolkit::Canvas& canvas,
                                 const mirn::toolkit::DrawContext& context,
                                 const mirn::toolkit::PresenceContext& presence) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    // A control with nothing waiting, or a canvas other than Cairo, or a missing frame, draws
    // normally.
    if (!waiting_ || cairo == nullptr || frame == nullptr) {
        LeafWidget::draw_with_presence(canvas, context, presence);
        return;
    }
    const draw::Rect box = paint::to_draw(rect_);
    // The alpha group reaches kWaitingOutlineGap past the box, so drawing slightly outside it is
    // dimmed too. The outline is stroked after pop_alpha at full strength. Its radius grows by the
    // gap (6 becomes 9) so it stays concentric with the rounded corners.
    cairo->push_alpha(kWaitingAlpha, box.inset(-kWaitingOutlineGap, -kWaitingOutlineGap));
    LeafWidget::draw_with_presence(canvas, context, presence);
    cairo->pop_alpha();
    const theme::Theme& theme = frame->mirn_theme();
    cairo->stroke_rounded_rect(box.inset(-kWaitingOutlineGap, -kWaitingOutlineGap),
                               theme.corner_radius + kWaitingOutlineGap, kWaitingOutlineWidth,
                               theme.colors.warning);
}

mirn::toolkit::AccessibilityNode Control::with_waiting(
    mirn::toolkit::AccessibilityNode node) const {
    if (!waiting_) return node;
    // "Turns off display" with the note "Saving" becomes "Turns off display. Saving"; a missing or
    // empty description gives the note alone.
    node.description = node.description && !node.description->empty()
                           ? *node.description + ". " + *waiting_
                           : *waiting_;
    return node;
}

bool Control::is_layout_dirty() const { return widget::never_laid_out(rect_); }

std::optional<actions::ControlInvocation> Control::take_control_invocation() {
    // The queue is first in, first out; none when empty.
    if (invocations_.empty()) return std::nullopt;
    actions::ControlInvocation next = std::move(invocations_.front());
    invocations_.pop_front();
    return next;
}

bool Control::take_over_press() {
    pressed_ = is_enabled();
    return pressed_;
}

// Moves and releases set hover from their position, and leaving clears it. A primary press sets
// pressed only when it lands inside, and marks the interaction. Only a primary release clears
// pressed. A non-primary press changes nothing.
bool Control::track_pointer(const mirn::toolkit::Event& event) {
    const bool was_hovered = hovered_;
    const bool was_pressed = pressed_;
    if (const auto* moved = std::get_if<mirn::toolkit::PointerMoved>(&event)) {
        hovered_ = mirn::toolkit::contains(rect_, moved->position);
    } else if (std::holds_alternative<mirn::toolkit::PointerLeft>(event)) {
        hovered_ = false;
    } else if (const auto* press = primary_press(event)) {
        hovered_ = mirn::toolkit::contains(rect_, press->position);
        pressed_ = hovered_;
        if (pressed_) interacted_ = true;
    } else if (const auto* release = std::get_if<mirn::toolkit::PointerReleased>(&event)) {
        hovered_ = mirn::toolkit::contains(rect_, release->position);
        if (release->button == mirn::toolkit::PointerButton::Primary) pressed_ = false;
    }
    return hovered_ != was_hovered || pressed_ != was_pressed;
}

std::string shortest_number(double value) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest round-trip form: 0.1 gives "0.1" and 2.0
    // gives "2". 32 characters hold any double in that form.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<mirn::toolkit::Point> pointer_position(const mirn::toolkit::Event& event) {
    if (const auto* e = std::get_if<mirn::toolkit::PointerMoved>(&event)) return e->position;
    if (const auto* e = std::get_if<mirn::toolkit::PointerPressed>(&event)) return e->position;
    if (const auto* e = std::get_if<mirn::toolkit::PointerReleased>(&event)) return e->position;
    if (const auto* e = std::get_if<mirn::toolkit::WheelScrolled>(&event)) return e->position;
    // PointerLeft and the remaining events carry no position.
    return std::nullopt;
}

const mirn::toolkit::PointerPressed* primary_press(const mirn::toolkit::Event& event) {
    const auto* press = std::get_if<mirn::toolkit::PointerPressed>(&event);
    // Null for events that are not presses and for presses of other buttons.
    if (press == nullptr || press->button != mirn::toolkit::PointerButton::Primary) return nullptr;
    return press;
}

}  // namespace mirn::ui::controls
