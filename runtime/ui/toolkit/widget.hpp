#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_context.hpp"
#include "actions/control_invocation.hpp"
#include "actions/dispatch_receipt.hpp"
#include "actions/invocation.hpp"
#include "actions/later_answer.hpp"
#include "actions/operation_kind.hpp"
#include "actions/resource.hpp"
#include "toolkit/accessibility.hpp"
#include "toolkit/control_binding.hpp"
#include "toolkit/deadline.hpp"
#include "toolkit/drawing.hpp"
#include "toolkit/event.hpp"
#include "toolkit/function_ref.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/interaction.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/resource_operation.hpp"
#include "toolkit/scroll_view.hpp"
#include "toolkit/search_provider.hpp"
#include "toolkit/sync_context.hpp"
#include "toolkit/widget_values.hpp"

namespace mirn::toolkit {

// Whether a child walk goes on to the next child.
enum class Walk : bool { Continue, Stop };

class Widget;
using ChildVisitor = FunctionRef<Walk(const Widget&)>;
using ChildVisitorMut = FunctionRef<Walk(Widget&)>;
using ChildCallback = FunctionRef<void(const Widget&)>;

// The contract through which the window loop drives every widget. UI thread only.
//
// Every operation but the seven that each type brings itself (sync, build_layout, apply_layout,
// draw, handle_event, widget_name, get_rect) and type_name has a default. The defaults answer a
// constant, or walk the direct children in drawing order and fold their answers, so a container
// answers for its whole subtree. Walks visit children through `children`/`children_mut` and
// allocate nothing.
class Widget {
  public:
    Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
    virtual ~Widget() = default;

    // Identity: the full path of the implementing type, a constant per type.
    virtual std::string_view type_name() const = 0;
    // The automation snapshot of the application; only the root answers. Children not asked.
    virtual std::optional<std::string> state_snapshot() const;
    virtual void set_interaction_environment(const InteractionEnvironment& environment);
    // How the person last gave input (0: the keyboard), handed to every child.
    virtual void set_input_modality(std::uint8_t modality);

    // The frame: sync, layout, drawing, events.
    virtual void sync(SyncContext& context) = 0;
    virtual bool update();
    virtual LayoutNode build_layout(LayoutContext& context) = 0;
    // The widget's natural size within `available`; zero unless the type measures itself.
    virtual Size measure(Size available) const;
    virtual bool adjust_layout_style(LayoutContext& context);
    // Defaults to this widget's own adjust_layout_style.
    virtual bool adjust_layout_with_measure(LayoutContext& context);
    virtual void apply_layout(const ComputedLayout& layout, Point origin) = 0;
    virtual void draw(Canvas& canvas, const DrawContext& context) = 0;
    virtual EventFlow handle_event(const Event& event, EventContext& context) = 0;

    // Children in drawing order. A container calls `visit` once per child until it answers Stop.
    virtual void children(ChildVisitor visit) const;
    virtual void for_each_child(ChildCallback visit) const;
    virtual void children_mut(ChildVisitorMut visit);

    // Automation: the operations this widget serves itself, and all its subtree handles.
    virtual std::span<const std::string_view> resource_operation_names() const;
    virtual OperationNameSet resource_operation_handlers() const;

    // The short type name.
    virtual std::string_view widget_name() const = 0;
    virtual std::optional<std::string_view> id() const;
    virtual const ScrollView* as_scrollable() const;
    // True when `target` (by identity) is a descendant, after scrolling it into view.
    virtual bool reveal_descendant(const Widget& target);
    // Builds the part of the subtree that would hold the accessibility node `id` when it is
    // not built yet (the items of a list built as they come into view); true when it built any.
    virtual bool build_node_with_id(std::string_view id);
    // Builds every part of the subtree not built yet, for a reader of the whole tree; true when
    // it built any.
    virtual bool build_all_nodes();
    virtual Rect get_rect() const = 0;
    virtual std::optional<Rect> child_clip_rect() const;
    virtual std::optional<CursorCode> cursor_at(Point point) const;
    virtual std::optional<std::string_view> tooltip() const;
    // This widget's rectangle and tooltip when the point is inside and the tooltip not empty.
    virtual std::optional<TooltipHit> tooltip_at(Point point) const;

    // Focus, text entry and accessibility.
    virtual bool is_focusable() const;
    virtual void set_focus(bool focused);
    virtual bool is_focused() const;
    virtual TextEntryDescriptor accepts_text_input() const;
    virtual std::optional<Rect> ime_cursor_rect() const;
    virtual std::optional<AccessibilityNode> accessibility() const;
    // True when the widget and its whole subtree stay out of the accessibility tree; false
    // unless the type keeps such a flag.
    virtual bool hides_from_accessibility() const;

    // Actions performed on the widget by the person, assistive technology or automation.
    virtual bool perform_action(WidgetAction action, const ActionValue& value, ActionOrigin origin);
    // Defaults to perform_action; the context is dropped.
    virtual bool perform_action_with_context(WidgetAction action,
                                             const mirn::actions::ActionContext& context,
                                             std::string_view actor_id, const ActionValue& value,
                                             ActionOrigin origin);
    // perform_action when `identifier` is a well-formed key-action identifier, else false.
    virtual bool perform_key_action(std::string_view identifier, WidgetAction action,
                                    const ActionValue& value, ActionOrigin origin);
    virtual bool is_enabled() const;
    virtual bool needs_commit() const;
    virtual std::optional<mirn::actions::ActionContext> action_context();
    // One queued invocation per call, from the first child in order that holds one.
    virtual std::optional<mirn::actions::ControlInvocation> take_control_invocation();
    // How a control invocation the tree queued ended: `refusal` says why it was refused, none
    // when it was carried out. Handed to every child.
    virtual void control_answered(std::string_view resource, std::string_view action,
                                  mirn::actions::PressId press,
                                  const std::optional<std::string>& refusal);
    // A control invocation the tree queued is under way and has not answered yet (its save
    // waits, say); `control_answered` follows. `answer`, when the invocation answers later, tells
    // why it waits. Handed to every child.
    virtual void control_pending(std::string_view resource, std::string_view action,
                                 mirn::actions::PressId press,
                                 const mirn::actions::LaterAnswer* answer);
    // This widget's bindings derived from its accessibility node, then each child's.
    virtual std::vector<ControlActionBinding> control_action_bindings() const;
    virtual bool has_action_control_bindings() const;
    virtual void refresh_control_action_availability(const ActionAvailability& availability);
    virtual void on_commit();
    virtual std::optional<std::string> get_state() const;
    virtual void set_state(std::string_view state);
    virtual std::optional<TextReview> text_review() const;
    virtual std::shared_ptr<const Theme> theme_override() const;
    virtual std::optional<std::string> presence_key() const;
    virtual bool needs_idle_sync() const;
    virtual std::optional<std::string> permission_scope() const;
    // The kind of text a control takes (a text field's kind; 0, plain text, for a choice list);
    // none for widgets that take no text. Children not asked.
    virtual std::optional<std::uint8_t> input_kind() const;

    // Answers of the root only; the defaults do not ask the children.
    virtual std::vector<mirn::actions::Resource> resources() const;
    virtual std::optional<mirn::actions::Resource> resource_by_id(std::string_view id) const;
    virtual std::vector<std::shared_ptr<SearchProvider>> search_provider() const;
    virtual std::optional<mirn::actions::DispatchReceipt> take_pending();

    // Routing of resource operations down the tree; the first widget that takes one ends the
    // search, and a failure travels up unchanged. Kind Configuration is never handed to
    // children by invoke.
    virtual InvokeOutcome invoke_resource_operation(mirn::actions::OperationKind kind,
                                                    std::string_view name, std::string_view payload,
                                                    const OperationOrigin& origin);
    virtual ResultOutcome invoke_resource_operation_v2(mirn::actions::OperationKind kind,
                                                       std::string_view name,
                                                       std::string_view payload,
                                                       const OperationOrigin& origin);
    virtual StartOutcome start_resource_operation(mirn::actions::InvocationId invocation,
                                                  mirn::actions::OperationKind kind,
                                                  std::string_view name, std::string_view payload,
                                                  const OperationOrigin& origin);
    virtual StartOutcome start_resource_operation_with_document(
        mirn::actions::InvocationId invocation, mirn::actions::OperationKind kind,
        std::string_view name, std::string_view payload, const OperationOrigin& origin);
    virtual std::optional<PollOutcome> poll_resource_operation(
        mirn::actions::InvocationId invocation, bool cancel, const OperationOrigin& origin);

    // What the window loop asks before each frame.
    virtual bool wants_pointer_capture() const;
    // The widget that held the pointer was rebuilt (its page was made anew mid-drag) and this
    // one, with its accessible id, took its place: true when it goes on holding the pointer
    // until the button is released. False unless the type keeps a drag.
    virtual bool resume_pointer_capture();
    virtual bool needs_animation_frame() const;
    virtual std::optional<Deadline> next_wake_deadline() const;
    virtual bool take_structure_dirty();
    virtual bool needs_redraw() const;
    virtual void collect_damage(std::vector<Rect>& damage) const;
    virtual void mark_drawn();
    virtual void release_scene_cache();
    virtual bool is_layout_dirty() const;
    virtual bool layout_needs_measure() const;
    // draw, unless the presence context's visible rectangle leaves none of this widget.
    virtual void draw_with_presence(Canvas& canvas, const DrawContext& context,
                                    const PresenceContext& presence);
    virtual void draw_overlay(Canvas& canvas, Transform transform, const DrawContext& context);
};

// The owned, type-erased form in which parents keep their children.
using WidgetBox = std::unique_ptr<Widget>;

}  // namespace mirn::toolkit
