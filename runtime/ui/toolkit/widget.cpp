/*
 * Supplies the default of every optional Widget operation. Each default either answers a constant,
 * or walks the direct children through `children`/`children_mut` and folds their answers with the
 * child_walk helpers, so that a container answers for its subtree unless its type overrides.
 * Several operations count on this: a leaf answers its own constant, and its parent derives its
 * answer from the leaves. Resource operations go down the tree until a widget handles or fails
 * one. The start forms fall back, step by step, to the plainer invoke form, so a widget that
 * implements only an older entry point is still reached.
 */
#include "toolkit/widget.hpp"

#include <algorithm>

#include "toolkit/child_walk.hpp"
#include "toolkit/key_action.hpp"

namespace mirn::toolkit {

using mirn::actions::ActionContext;
using mirn::actions::ControlInvocation;
using mirn::actions::DispatchReceipt;
using mirn::actions::InvocationId;
using mirn::actions::OperationKind;
using mirn::actions::Resource;
using mirn::actions::ResultRecord;

std::optional<std::string> Widget::state_snapshot() const { return std::nullopt; }

// An override that keeps the environment must still call this base to reach the children.
void Widget::set_interaction_environment(const InteractionEnvironment& environment) {
    hand_to_every_child(*this,
                        [&](Widget& child) { child.set_interaction_environment(environment); });
}

void Widget::set_input_modality(std::uint8_t modality) {
    hand_to_every_child(*this, [&](Widget& child) { child.set_input_modality(modality); });
}

bool Widget::update() { return false; }

Size Widget::measure(Size) const { return {}; }

bool Widget::adjust_layout_style(LayoutContext&) { return false; }

// A type that overrides only adjust_layout_style answers the same in both layout passes.
bool Widget::adjust_layout_with_measure(LayoutContext& context) {
    return adjust_layout_style(context);
}

void Widget::children(ChildVisitor) const {}

// Adapts a void callback to the Walk protocol by always answering Continue, so no child is
// skipped.
void Widget::for_each_child(ChildCallback visit) const {
    children([&](const Widget& child) {
        visit(child);
        return Walk::Continue;
    });
}

void Widget::children_mut(ChildVisitorMut) {}

std::span<const std::string_view> Widget::resource_operation_names() const { return {}; }

// Gathers this widget's own names, then recursively merges in every child's handlers, so the root
// answers for every operation anywhere below it.
OperationNameSet Widget::resource_operation_handlers() const {
    OperationNameSet handlers;
    for (std::string_view name : resource_operation_names()) handlers.emplace(name);
    for_each_child(
        [&](const Widget& child) { handlers.merge(child.resource_operation_handlers()); });
    return handlers;
}

std::optional<std::string_view> Widget::id() const { return std::nullopt; }

const ScrollView* Widget::as_scrollable() const { return nullptr; }

// Matching is by address, not by equality. The default only searches and moves nothing itself;
// only a type that scrolls, overriding this, brings the target into view.
bool Widget::reveal_descendant(const Widget& target) {
    return first_true_mut(
        *this, [&](Widget& child) { return &child == &target || child.reveal_descendant(target); });
}

bool Widget::build_node_with_id(std::string_view id) {
    return first_true_mut(*this, [&](Widget& child) { return child.build_node_with_id(id); });
}

// Every child has to be reached here, not just up to the first that built something, so that each
// lazy part of the subtree gets built.
bool Widget::build_all_nodes() {
    return ask_all_or_mut(*this, [](Widget& child) { return child.build_all_nodes(); });
}

std::optional<Rect> Widget::child_clip_rect() const { return std::nullopt; }

std::optional<CursorCode> Widget::cursor_at(Point) const { return std::nullopt; }

std::optional<std::string_view> Widget::tooltip() const { return std::nullopt; }

// The hit covers the widget's whole rectangle, and children are not asked. For example, a tooltip
// "Save" on rect (0,0,100,20) hits at (50,10) but not at (150,10). An empty tooltip counts as
// none.
std::optional<TooltipHit> Widget::tooltip_at(Point point) const {
    std::optional<std::string_view> text = tooltip();
    if (!text || text->empty()) return std::nullopt;
    Rect rect = get_rect();
    if (!contains(rect, point)) return std::nullopt;
    return TooltipHit{rect, std::string(*text)};
}

bool Widget::is_focusable() const { return false; }

void Widget::set_focus(bool) {}

bool Widget::is_focused() const { return false; }

// Zero: the widget takes no text entry.
TextEntryDescriptor Widget::accepts_text_input() const { return 0; }

std::optional<Rect> Widget::ime_cursor_rect() const { return std::nullopt; }

std::optional<AccessibilityNode> Widget::accessibility() const { return std::nullopt; }

bool Widget::hides_from_accessibility() const { return false; }

bool Widget::perform_action(WidgetAction, const ActionValue&, ActionOrigin) { return false; }

// The context and the actor id are dropped, so only types that override this see who acted.
bool Widget::perform_action_with_context(WidgetAction action, const ActionContext&,
                                         std::string_view, const ActionValue& value,
                                         ActionOrigin origin) {
    return perform_action(action, value, origin);
}

bool Widget::perform_key_action(std::string_view identifier, WidgetAction action,
                                const ActionValue& value, ActionOrigin origin) {
    // The identifier only gates the action: a malformed one refuses before perform_action is
    // reached.
    if (!parse_key_action(identifier)) return false;
    return perform_action(action, value, origin);
}

bool Widget::is_enabled() const { return true; }

bool Widget::needs_commit() const {
    return first_true(*this, [](const Widget& child) { return child.needs_commit(); });
}

std::optional<ActionContext> Widget::action_context() {
    return first_present_mut<ActionContext>(*this,
                                            [](Widget& child) { return child.action_context(); });
}

// One invocation per call, so a caller that wants all of them calls again until none is left.
std::optional<ControlInvocation> Widget::take_control_invocation() {
    return first_present_mut<ControlInvocation>(
        *this, [](Widget& child) { return child.take_control_invocation(); });
}

void Widget::control_answered(std::string_view resource, std::string_view action,
                              mirn::actions::PressId press,
                              const std::optional<std::string>& refusal) {
    // Every child hears the answer, not only the one that queued the invocation, so each filters
    // by resource, action and press itself.
    children_mut([&](Widget& child) {
        child.control_answered(resource, action, press, refusal);
        return Walk::Continue;
    });
}

void Widget::control_pending(std::string_view resource, std::string_view action,
                             mirn::actions::PressId press,
                             const mirn::actions::LaterAnswer* answer) {
    children_mut([&](Widget& child) {
        child.control_pending(resource, action, press, answer);
        return Walk::Continue;
    });
}

std::vector<ControlActionBinding> Widget::control_action_bindings() const {
    // This widget's bindings come first, then each child's subtree in drawing order, concatenated
    // by moving.
    std::vector<ControlActionBinding> bindings = semantic_action_bindings(accessibility());
    for_each_child([&](const Widget& child) {
        std::vector<ControlActionBinding> part = child.control_action_bindings();
        bindings.insert(bindings.end(), std::make_move_iterator(part.begin()),
                        std::make_move_iterator(part.end()));
    });
    return bindings;
}

bool Widget::has_action_control_bindings() const {
    // Builds the whole subtree's binding list first. The answer is true when any binding in it has
    // targets_text set.
    return std::ranges::any_of(control_action_bindings(), &ControlActionBinding::targets_text);
}

void Widget::refresh_control_action_availability(const ActionAvailability& availability) {
    hand_to_every_child(
        *this, [&](Widget& child) { child.refresh_control_action_availability(availability); });
}

void Widget::on_commit() {
    hand_to_every_child(*this, [](Widget& child) { child.on_commit(); });
}

std::optional<std::string> Widget::get_state() const { return std::nullopt; }

void Widget::set_state(std::string_view) {}

std::optional<TextReview> Widget::text_review() const { return std::nullopt; }

std::shared_ptr<const Theme> Widget::theme_override() const { return nullptr; }

std::optional<std::string> Widget::presence_key() const { return std::nullopt; }

bool Widget::needs_idle_sync() const { return false; }

std::optional<std::string> Widget::permission_scope() const { return std::nullopt; }

std::optional<std::uint8_t> Widget::input_kind() const { return std::nullopt; }

std::vector<Resource> Widget::resources() const { return {}; }

std::optional<Resource> Widget::resource_by_id(std::string_view) const { return std::nullopt; }

std::vector<std::shared_ptr<SearchProvider>> Widget::search_provider() const { return {}; }

std::optional<DispatchReceipt> Widget::take_pending() { return std::nullopt; }

InvokeOutcome Widget::invoke_resource_operation(OperationKind kind, std::string_view name,
                                                std::string_view payload,
                                                const OperationOrigin& origin) {
    // Configuration operations stop at this default and are never handed down.
    if (kind == OperationKind::Configuration) return InvokeOutcome::not_handled();
    InvokeOutcome answer = InvokeOutcome::not_handled();
    children_mut([&](Widget& child) {
        answer = child.invoke_resource_operation(kind, name, payload, origin);
        // Each child overwrites `answer`. The walk stops at the first Handled or Failed, so that
        // result, message included, is what returns. With no children, or all NotHandled, the
        // answer stays NotHandled.
        return answer.state == InvokeOutcome::State::NotHandled ? Walk::Continue : Walk::Stop;
    });
    return answer;
}

ResultOutcome Widget::invoke_resource_operation_v2(OperationKind kind, std::string_view name,
                                                   std::string_view payload,
                                                   const OperationOrigin& origin) {
    InvokeOutcome invoked = invoke_resource_operation(kind, name, payload, origin);
    // Handled becomes Completed with an empty record; Failed keeps its message; NotHandled stays
    // NotHandled.
    switch (invoked.state) {
        case InvokeOutcome::State::Handled:
            return ResultOutcome::completed(ResultRecord{});
        case InvokeOutcome::State::Failed:
            return ResultOutcome::failed(std::move(invoked.message));
        case InvokeOutcome::State::NotHandled:
            break;
    }
    return ResultOutcome::not_handled();
}

namespace {

// The same three-way mapping one level up, moving the record and the message instead of copying
// them.
StartOutcome from_result(ResultOutcome result) {
    switch (result.state) {
        case ResultOutcome::State::Completed:
            return StartOutcome::completed(std::move(result.record));
        case ResultOutcome::State::Failed:
            return StartOutcome::failed(std::move(result.message));
        case ResultOutcome::State::NotHandled:
            break;
    }
    return StartOutcome::not_handled();
}

}  // namespace

StartOutcome Widget::start_resource_operation(InvocationId invocation, OperationKind kind,
                                              std::string_view name, std::string_view payload,
                                              const OperationOrigin& origin) {
    StartOutcome answer = StartOutcome::not_handled();
    children_mut([&](Widget& child) {
        answer = child.start_resource_operation(invocation, kind, name, payload, origin);
        return answer.state == StartOutcome::State::NotHandled ? Walk::Continue : Walk::Stop;
    });
    // Only when no child's start takes the operation does this widget fall back to its own
    // invoke_v2. For example, a child that overrides only invoke_resource_operation and returns
    // Handled answers its own start as Completed with an empty record, which ends the walk here.
    if (answer.state != StartOutcome::State::NotHandled) return answer;
    return from_result(invoke_resource_operation_v2(kind, name, payload, origin));
}

StartOutcome Widget::start_resource_operation_with_document(InvocationId invocation,
                                                            OperationKind kind,
                                                            std::string_view name,
                                                            std::string_view payload,
                                                            const OperationOrigin& origin) {
    StartOutcome answer = StartOutcome::not_handled();
    children_mut([&](Widget& child) {
        answer =
            child.start_resource_operation_with_document(invocation, kind, name, payload, origin);
        return answer.state == StartOutcome::State::NotHandled ? Walk::Continue : Walk::Stop;
    });
    // The fallback is this widget's own start_resource_operation, so a child that overrides only
    // start is still reached through this form.
    if (answer.state != StartOutcome::State::NotHandled) return answer;
    return start_resource_operation(invocation, kind, name, payload, origin);
}

std::optional<PollOutcome> Widget::poll_resource_operation(InvocationId invocation, bool cancel,
                                                           const OperationOrigin& origin) {
    // Unlike start, polling has no fallback of this widget's own: the first child with a present
    // answer wins, else none.
    return first_present_mut<PollOutcome>(*this, [&](Widget& child) {
        return child.poll_resource_operation(invocation, cancel, origin);
    });
}

bool Widget::wants_pointer_capture() const { return false; }

bool Widget::resume_pointer_capture() { return false; }

bool Widget::needs_animation_frame() const {
    return first_true(*this, [](const Widget& child) { return child.needs_animation_frame(); });
}

std::optional<Deadline> Widget::next_wake_deadline() const {
    // The earliest deadline among the children; none when no child has one.
    return earliest(*this, [](const Widget& child) { return child.next_wake_deadline(); });
}

bool Widget::take_structure_dirty() {
    // Every child has to be asked, not just up to the first dirty one, so that each child's flag
    // is taken.
    return ask_all_or_mut(*this, [](Widget& child) { return child.take_structure_dirty(); });
}

namespace {

// First-true over the children, or `without_children` when there are none.
template <class Ask>
bool first_true_or(const Widget& widget, bool without_children, Ask&& ask) {
    // `any_child` tells an empty container apart from one whose children all answered false. For
    // example, answers false, true, false stop at the second child and give true; no children
    // gives `without_children`.
    bool any_child = false;
    bool found = false;
    widget.children([&](const Widget& child) {
        any_child = true;
        found = ask(child);
        return found ? Walk::Stop : Walk::Continue;
    });
    return any_child ? found : without_children;
}

}  // namespace

bool Widget::needs_redraw() const {
    // A leaf that overrides nothing always answers true, and a container answers true as soon as
    // any child does.
    return first_true_or(*this, true, [](const Widget& child) { return child.needs_redraw(); });
}

void Widget::collect_damage(std::vector<Rect>& damage) const {
    // The widget's rectangle covers its children, so they are not asked.
    if (needs_redraw()) damage.push_back(get_rect());
}

// The default marks nothing on a leaf, so a leaf that keeps the default needs_redraw still answers
// true afterwards.
void Widget::mark_drawn() {
    hand_to_every_child(*this, [](Widget& child) { child.mark_drawn(); });
}

void Widget::release_scene_cache() {
    hand_to_every_child(*this, [](Widget& child) { child.release_scene_cache(); });
}

bool Widget::is_layout_dirty() const {
    // As with needs_redraw: true on a leaf without an override, otherwise any child's answer.
    return first_true_or(*this, true, [](const Widget& child) { return child.is_layout_dirty(); });
}

bool Widget::layout_needs_measure() const {
    bool any_child = false;
    bool found = false;
    children([&](const Widget& child) {
        any_child = true;
        found = child.layout_needs_measure();
        return found ? Walk::Stop : Walk::Continue;
    });
    // A container answers only from its children and never asks its own is_layout_dirty. A
    // childless widget falls back to is_layout_dirty, which dispatches virtually, so a leaf's
    // override counts.
    return any_child ? found : is_layout_dirty();
}

void Widget::draw_with_presence(Canvas& canvas, const DrawContext& context,
                                const PresenceContext& presence) {
    // With no visible rectangle in the presence context, the widget always draws.
    if (presence.visible && is_culled(get_rect(), *presence.visible)) return;
    draw(canvas, context);
}

void Widget::draw_overlay(Canvas& canvas, Transform transform, const DrawContext& context) {
    // Every child gets the same transform unchanged. A container that offsets its children must
    // override this to adjust it.
    hand_to_every_child(*this,
                        [&](Widget& child) { child.draw_overlay(canvas, transform, context); });
}

}  // namespace mirn::toolkit
