/*
 * Implements the push button, whose every way of being activated ends in press. A pointer release
 * inside the box, the Click accessibility action and the control resource's invoke operation all
 * reach it. press checks enablement, records the interaction, writes the document key, may queue
 * the bound invocation and runs the handler. on_invoke builds the resource, whose action always
 * encodes the same operation name with the button's id as JSON payload. Layout caches the label
 * width and text scale that measure and draw reuse, while redraw_ and relayout_ collect changes
 * until mark_drawn clears them.
 */
#include "ui/controls/button.hpp"

#include "json/json.hpp"
#include "log/log.hpp"
#include "ui/controls/paint.hpp"
#include "ui/layout/session.hpp"

namespace mirn::ui::controls {
namespace {

// A fixed height and a shrink of 0 keep a crowded row from squeezing the button below kHeight; the
// width stays auto so build_layout can size it from the label.
layout::Style button_style() {
    layout::Style style;
    style.height = layout::Dimension::points(Button::kHeight);
    style.shrink = 0.0;
    return style;
}

// An all-zero rect stands for the state before any placement, so is_layout_dirty keeps asking for
// a pass until the button has been placed once.
bool never_laid_out(const mirn::toolkit::Rect& r) {
    return r.x0 == 0.0 && r.y0 == 0.0 && r.x1 == 0.0 && r.y1 == 0.0;
}

}  // namespace

// redraw_ and relayout_ start true, so the first frame both lays out and draws the button.
Button::Button(std::string id, std::string label, std::optional<DocumentKey> key)
    : BoundControl(button_style()),
      id_(std::move(id)),
      label_(std::move(label)),
      key_(std::move(key)) {}

Button& Button::with_accessible_name(std::string name) {
    accessible_name_ = std::move(name);
    return *this;
}

Button& Button::with_tooltip(std::string tooltip) {
    tooltip_ = std::move(tooltip);
    return *this;
}

Button& Button::with_description(std::string description) {
    description_ = std::move(description);
    return *this;
}

// For id "save" the resource id is "mirn.control:save" and the payload is the JSON string of
// "save". The handler ignores its arguments and always encodes that operation and payload;
// invoke_resource_operation_v2 later decodes the payload and matches it against id_. The resource
// and action take the label as it is at this call.
Button& Button::on_invoke(Handler handler) {
    const std::string resource_id = std::string(kControlResourcePrefix) + id_;
    const std::string payload = json::write(id_);
    const std::string operation(kControlInvokeOperation);
    auto run = std::make_shared<const actions::ActionHandler>(
        [operation, payload](const actions::ActionArgs&)
            -> std::expected<actions::EncodedAction, actions::ActionError> {
            return actions::EncodedAction{operation, payload};
        });
    actions::ActionSpec invoke(std::string(kInvokeActionId), label_, "", {},
                               actions::OperationKind::Effect, operation, std::move(run));
    actions::Resource resource =
        actions::Resource(resource_id, std::string(kControlResourceKind), label_)
            .with_action(std::move(invoke));
    // unit_for looks the invoke action up on the resource just built. Installing it replaces any
    // binding given through on_action, and bound_to_itself then reports true.
    auto binding = actions::ActionBinding<actions::Unit>::unit_for(resource, kInvokeActionId);
    if (binding) {
        binding_.install(std::move(*binding));
    } else {
        // Cannot happen: the action was just added and takes no argument. The button still
        // works by pointer and keyboard, only without its automation binding.
        log::warn("control invoke binding unavailable", {log::Field{"control", id_}});
    }
    // Once stored, resources() and resource_operation_handlers report the resource; a second call
    // overwrites both it and the handler.
    resource_ = std::move(resource);
    handler_ = std::move(handler);
    return *this;
}

// An unchanged label returns early and triggers no remeasure. A new one sets relayout_, which also
// makes needs_redraw true.
void Button::set_label(std::string label) {
    if (label == label_) return;
    label_ = std::move(label);
    relayout_ = true;
}

// When the installed binding is the button's own invoke action, the handler already is what that
// action runs, so the press runs it directly and queues nothing.
bool Button::activate() { return press(!bound_to_itself()); }

// True only after on_invoke and only while the installed binding names that resource's id; a
// binding to another resource leaves it false.
bool Button::bound_to_itself() const {
    return resource_ && binding_.binding() && binding_.binding()->resource == resource_->id();
}

// Enablement gates every step, so a disabled button neither writes its key nor queues. The key is
// set before the handler runs, and queueing with no binding installed does nothing.
bool Button::press(bool queue_invocation) {
    if (!is_enabled()) return false;
    note_interaction();
    if (key_) key_->write_bool(true);
    if (queue_invocation) binding_.queue(actions::Unit{}, invocations());
    if (handler_) handler_();
    redraw_ = true;
    return true;
}

// Without a session the node is empty and nothing is registered. The theme's text scale is cached
// for draw. With a label 60 wide, an auto width becomes 60 + 2 × 14 = 88 points. A copy of style_
// is changed, so the width is worked out again at each build, and a width set explicitly is kept.
mirn::toolkit::LayoutNode Button::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    text_scale_ = session->theme().text_scale;
    label_width_ = session->text().measure(label_, {kTextSize * text_scale_}).width;
    layout::Style style = style_;
    if (style.width.is_auto())
        style.width = layout::Dimension::points(label_width_ + 2 * kPaddingX);
    node_ = session->add_node(style);
    session->register_widget(node_, *this);
    return node_;
}

// The available size is ignored. The result uses the width cached by the last build_layout, so
// before any build it is only the padding, 28 × 32.
mirn::toolkit::Size Button::measure(mirn::toolkit::Size) const {
    return {label_width_ + 2 * kPaddingX, kHeight};
}

// A redraw is requested only when the placement moved or resized the box.
void Button::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                          mirn::toolkit::Point origin) {
    const mirn::toolkit::Rect before = rect_;
    Control::apply_layout(layout, origin);
    if (rect_ != before) redraw_ = true;
}

// Layers in order: card fill, a hover tint whose alpha is doubled while pressed (0.1 becomes 0.2),
// a 1-wide border inset by half a pixel so the stroke stays inside the box, then the label. While
// disabled, all of it is drawn inside an alpha group. The focus ring comes after pop_alpha, so it
// keeps full strength.
void Button::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    if (cairo == nullptr || frame == nullptr) return;
    const theme::Theme& theme = frame->mirn_theme();
    const draw::Rect box = paint::to_draw(rect_);
    const bool enabled = is_enabled();
    if (!enabled) cairo->push_alpha(paint::kDisabledAlpha, box);
    cairo->fill_rounded_rect(box, theme.corner_radius, theme.colors.card);
    if (enabled && (hovered() || pressed())) {
        cairo->fill_rounded_rect(box, theme.corner_radius,
                                 pressed() ? theme.colors.hover.with_alpha(theme.colors.hover.a * 2)
                                           : theme.colors.hover);
    }
    cairo->stroke_rounded_rect(box.inset(0.5, 0.5), theme.corner_radius, 1.0,
                               theme.colors.card_border);
    const text::TextStyle style{kTextSize * text_scale_};
    // The label is centred by halving the slack on each axis: a 60 × 16 label in an 88 × 32 box
    // starts at x0 + 14, y0 + 8.
    const text::TextMetrics m = frame->text().measure(label_, style);
    frame->text().draw(
        *cairo, label_,
        {box.x0 + (box.width() - m.width) / 2.0, box.y0 + (box.height() - m.height) / 2.0}, style,
        theme.colors.text);
    if (!enabled) cairo->pop_alpha();
    if (focused_) paint::focus_ring(*cairo, *frame, box, theme.corner_radius);
}

mirn::toolkit::EventFlow Button::handle_event(const mirn::toolkit::Event& event,
                                              mirn::toolkit::EventContext& context) {
    // Read before track_pointer, which clears pressed_ on a primary release; otherwise the release
    // branch would never see the press.
    const bool was_pressed = pressed();
    if (track_pointer(event)) {
        redraw_ = true;
        context.request_redraw();
    }
    // A primary press inside the box takes focus and is consumed; track_pointer has already set
    // pressed_. A press outside falls through to Ignored.
    if (const auto* press = primary_press(event);
        press && mirn::toolkit::contains(rect_, press->position)) {
        context.request_focus(*this);
        return mirn::toolkit::EventFlow::Consumed;
    }
    if (const auto* release = std::get_if<mirn::toolkit::PointerReleased>(&event);
        release && was_pressed && release->button == mirn::toolkit::PointerButton::Primary) {
        // A press counts where it ends: releasing outside the button cancels it.
        if (mirn::toolkit::contains(rect_, release->position)) activate();
        // The release is consumed whether it activates or cancels.
        return mirn::toolkit::EventFlow::Consumed;
    }
    return mirn::toolkit::EventFlow::Ignored;
}

void Button::set_focus(bool focused) {
    // A repeated focus state is skipped, so it causes no redraw.
    if (focused == focused_) return;
    focused_ = focused;
    redraw_ = true;
}

std::optional<mirn::toolkit::CursorCode> Button::cursor_at(mirn::toolkit::Point point) const {
    // The hand cursor shows only inside the box; outside, none is offered.
    if (!mirn::toolkit::contains(rect_, point)) return std::nullopt;
    return mirn::toolkit::kCursorPointingHand;
}

std::optional<std::string_view> Button::tooltip() const {
    if (!tooltip_) return std::nullopt;
    // The view points into tooltip_, so it holds only while the tooltip stays unchanged.
    return std::string_view(*tooltip_);
}

std::optional<mirn::toolkit::AccessibilityNode> Button::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    node.role = mirn::toolkit::Role::Button;
    // An accessible name set by with_accessible_name overrides the label. A description takes the
    // place of the tooltip, and an empty id is left unset. with_waiting then appends any waiting
    // note.
    node.label = accessible_name_.value_or(label_);
    if (!id_.empty()) node.id = id_;
    node.description = description_ ? description_ : tooltip_;
    node.bounds = rect_;
    node.focusable = true;
    node.focused = focused_;
    node.enabled = is_enabled();
    node.actions = {mirn::toolkit::WidgetAction::Click};
    return with_waiting(std::move(node));
}

bool Button::perform_action(mirn::toolkit::WidgetAction action, const mirn::toolkit::ActionValue&,
                            mirn::toolkit::ActionOrigin) {
    // Only Click is handled; the value and origin are ignored, and the result is false when
    // activate refuses.
    if (action != mirn::toolkit::WidgetAction::Click) return false;
    return activate();
}

void Button::refresh_control_action_availability(
    const mirn::toolkit::ActionAvailability& availability) {
    // Unlike the BoundControl version, it also requests a redraw when a change in availability
    // flips enablement, so the dimmed look appears or goes.
    const bool before = is_enabled();
    binding_.refresh(availability);
    if (is_enabled() != before) redraw_ = true;
}

mirn::toolkit::OperationNameSet Button::resource_operation_handlers() const {
    mirn::toolkit::OperationNameSet names;
    // The invoke operation is listed only once on_invoke has made the resource.
    if (resource_) names.emplace(kControlInvokeOperation);
    return names;
}

std::vector<actions::Resource> Button::resources() const {
    if (!resource_) return {};
    return {*resource_};
}

mirn::toolkit::ResultOutcome Button::invoke_resource_operation_v2(
    actions::OperationKind kind, std::string_view name, std::string_view payload,
    const mirn::toolkit::OperationOrigin&) {
    // Declines unless a resource exists, the kind is not Configuration, the name matches and the
    // payload decodes to this id. Several buttons can share the operation name and still each
    // answer only their own payload. A disabled button reports failure rather than not_handled.
    if (!resource_ || kind == actions::OperationKind::Configuration ||
        name != kControlInvokeOperation) {
        return mirn::toolkit::ResultOutcome::not_handled();
    }
    auto target = json::read<std::string>(payload);
    if (!target || *target != id_) return mirn::toolkit::ResultOutcome::not_handled();
    // Performing the action is the press itself; it queues nothing further.
    if (!press(false))
        return mirn::toolkit::ResultOutcome::failed(std::string(kControlUnavailable));
    return mirn::toolkit::ResultOutcome::completed({});
}

// Dirty while a label change is pending or before the first placement.
bool Button::is_layout_dirty() const { return relayout_ || never_laid_out(rect_); }

// Called after a frame; the next label or look change sets the flags again.
void Button::mark_drawn() {
    redraw_ = false;
    relayout_ = false;
}

}  // namespace mirn::ui::controls
