#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "actions/action_binding.hpp"
#include "actions/control_invocation.hpp"
#include "toolkit/leaf_widget.hpp"
#include "ui/accessibility/row_name.hpp"
#include "ui/layout/style.hpp"

namespace mirn::ui::controls {

// A control's action binding with the availability of its action. A control whose person-made
// change has a binding queues the matching invocation for the loop to take.
template <class T>
class BindingSlot {
  public:
    void install(actions::ActionBinding<T> binding) {
        binding_ = std::move(binding);
        available_ = true;
    }
    bool installed() const { return binding_.has_value(); }
    // Without a binding there is nothing to be unavailable.
    bool available() const { return !binding_ || available_; }
    const std::optional<actions::ActionBinding<T>>& binding() const { return binding_; }

    void refresh(const mirn::toolkit::ActionAvailability& availability) {
        if (binding_) available_ = availability.is_available(binding_->resource, binding_->action);
    }

    // Queues the invocation for `value`; a value the action refuses is logged and dropped.
    void queue(const T& value, std::deque<actions::ControlInvocation>& queue) const;

  private:
    std::optional<actions::ActionBinding<T>> binding_;
    bool available_ = true;
};

// Logs a control value that its bound action refused.
void warn_refused_invocation(const actions::ActionError& error);

template <class T>
void BindingSlot<T>::queue(const T& value, std::deque<actions::ControlInvocation>& queue) const {
    if (!binding_) return;
    auto invocation = binding_->to_invocation(value);
    if (!invocation) {
        warn_refused_invocation(invocation.error());
        return;
    }
    queue.push_back(std::move(*invocation));
}

// What every control keeps: its layout box, focus, enablement, pointer state and interaction
// environment, and the invocations its changes queued. UI thread only.
class Control : public mirn::toolkit::LeafWidget, public accessibility::InRow {
  public:
    std::optional<std::string_view> id() const override;
    bool is_focusable() const override { return true; }
    void set_focus(bool focused) override { focused_ = focused; }
    bool is_focused() const override { return focused_; }
    void set_interaction_environment(
        const mirn::toolkit::InteractionEnvironment& environment) override;
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    std::optional<actions::ControlInvocation> take_control_invocation() override;
    // A control's box follows its style, which never changes after it is made: once laid out it
    // asks for no pass of its own. Controls whose box follows a text that changes (buttons, text
    // fields) say when they need one. (The default asked at every turn, so the window laid out
    // the whole page again at each turn, however many rows it had.)
    bool is_layout_dirty() const override;
    bool layout_needs_measure() const override { return is_layout_dirty(); }

    // The enabled flag; a page that found no binding for a control clears it.
    void set_enabled(bool enabled) { enabled_ = enabled; }
    bool enabled_flag() const { return enabled_; }
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    const mirn::toolkit::InteractionEnvironment& environment() const { return environment_; }
    // Set by the person's pointer or keyboard use since keyboard navigation last began.
    bool interacted() const { return interacted_; }
    layout::Style& style() { return style_; }
    // The visible label of the row or form the control sits in. It names the control for
    // assistive technology wherever the control's own name is not one a person reads.
    void set_row_label(std::string label) { row_label_ = std::move(label); }
    const std::string& row_label() const { return row_label_; }
    std::string_view row_name() const override { return row_label_; }
    // The item the control is made for (the application a volume slider sets), which a screen
    // reader says with the control's name.
    void belongs_to(std::string owner) { owner_ = std::move(owner); }
    std::string_view owner_name() const override { return owner_; }
    // The control takes the keyboard as it first shows on a page that had it: the first field
    // of a form a press opened, the way back of a question a press asked.
    void set_lands_keyboard(bool lands) { lands_keyboard_ = lands; }
    bool lands_keyboard() const { return lands_keyboard_; }

    // A change the person made here that is not in force yet, because its save has not answered
    // (another program holds the settings, say): the control draws it dimmed inside a warning
    // outline and adds `note` to its description, so that nobody takes it for done. None once
    // nothing waits; the page sets it on each build.
    void set_waiting(std::optional<std::string> note) { waiting_ = std::move(note); }
    const std::optional<std::string>& waiting() const { return waiting_; }
    // The entry of the pane's control document the control keeps its value in; none for one
    // that keeps it elsewhere.
    virtual std::optional<std::string_view> document_key() const { return std::nullopt; }
    // Whether the control's changes are carried out by `action` of `resource`.
    virtual bool bound_to(std::string_view resource, std::string_view action) const {
        (void)resource;
        (void)action;
        return false;
    }
    void draw_with_presence(mirn::toolkit::Canvas& canvas,
                            const mirn::toolkit::DrawContext& context,
                            const mirn::toolkit::PresenceContext& presence) override;

  protected:
    explicit Control(layout::Style style) : style_(style) {}

    // The id answered by `id`; none for a control that answers none.
    virtual std::optional<std::string_view> own_id() const = 0;

    // `own` when a person reads it as a name; else the row's label, when there is one.
    std::string accessible_name(std::string_view own) const;

    // `node` with the waiting note added to its description, while a change waits.
    mirn::toolkit::AccessibilityNode with_waiting(mirn::toolkit::AccessibilityNode node) const;

    // Keeps the hover and pressed flags in step with pointer events; true when either changed.
    bool track_pointer(const mirn::toolkit::Event& event);
    // For a control whose press is carried out where its release lands (a button, a switch),
    // which holds the pointer from the press to the release: the one pressed was rebuilt in
    // between (its page made anew by a countdown's tick or a reading that landed) and this one,
    // with its id, stands in its place. It takes the press over, so that the release carries it
    // out here rather than reaching a control that never saw the press; false when disabled.
    bool take_over_press();
    void note_interaction() { interacted_ = true; }
    void set_keyboard_navigation(bool on) { environment_.keyboard_navigation = on; }

    std::deque<actions::ControlInvocation>& invocations() { return invocations_; }

    mirn::toolkit::LayoutNode node_;
    layout::Style style_;
    bool focused_ = false;
    bool enabled_ = true;

  private:
    bool hovered_ = false;
    bool pressed_ = false;
    bool interacted_ = false;
    std::string row_label_;
    std::string owner_;
    std::optional<std::string> waiting_;
    bool lands_keyboard_ = false;
    mirn::toolkit::InteractionEnvironment environment_;
    std::deque<actions::ControlInvocation> invocations_;
};

// True for an internal key ("settings.power.auto_suspend"): a dotted word without spaces, which
// names something for the program, never for a person.
bool reads_as_key(std::string_view name);

// The shortest text that reads back as `value`.
std::string shortest_number(double value);

// A control whose person-made changes may be bound to an action: enabled exactly when its
// enabled flag is set and either no binding is installed or the bound action is available.
template <class Derived, class T>
class BoundControl : public Control {
  public:
    // Installs the binding a page looked up for the control.
    Derived& on_action(actions::ActionBinding<T> binding) {
        binding_.install(std::move(binding));
        return static_cast<Derived&>(*this);
    }
    bool is_enabled() const override { return enabled_ && binding_.available(); }
    void refresh_control_action_availability(
        const mirn::toolkit::ActionAvailability& availability) override {
        binding_.refresh(availability);
    }
    bool bound_to(std::string_view resource, std::string_view action) const override {
        const auto& binding = binding_.binding();
        return binding && binding->resource == resource && binding->action == action;
    }

  protected:
    using Control::Control;

    BindingSlot<T> binding_;
};

// A pointer event's position, for the events that have one.
std::optional<mirn::toolkit::Point> pointer_position(const mirn::toolkit::Event& event);
// A press of the primary button.
const mirn::toolkit::PointerPressed* primary_press(const mirn::toolkit::Event& event);

}  // namespace mirn::ui::controls
