#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "actions/resource.hpp"
#include "toolkit/identities.hpp"
#include "ui/controls/control.hpp"
#include "ui/controls/document_key.hpp"

namespace mirn::ui::controls {

// The addressable form of a button for automation: "mirn.control:" + id, kind "mirn.control",
// one nullary "invoke" action that runs "mirn.ui.control.invoke" with the id as payload.
inline constexpr std::string_view kControlResourcePrefix = "mirn.control:";
inline constexpr std::string_view kControlResourceKind = "mirn.control";
inline constexpr std::string_view kInvokeActionId = "invoke";
inline constexpr std::string_view kControlInvokeOperation = "mirn.ui.control.invoke";
inline constexpr std::string_view kControlUnavailable = "This control is unavailable right now.";

// A push button. Activating it (pointer, Space or Enter through the focus unit, the click
// action, or its control resource's "invoke") sets its document key to true, runs its press
// handler and queues its bound action. UI thread only.
class Button final : public BoundControl<Button, actions::Unit> {
  public:
    static constexpr double kHeight = 32.0;
    static constexpr double kPaddingX = 14.0;
    static constexpr double kTextSize = 13.0;

    using Handler = std::function<void()>;

    // `key`, when given, is the document entry that a press sets to true.
    Button(std::string id, std::string label, std::optional<DocumentKey> key = std::nullopt);

    Button& with_accessible_name(std::string name);
    Button& with_tooltip(std::string tooltip);
    // What assistive technology says after the name, in place of the tooltip, and nothing shown:
    // the question a way back answers ("Forget MX Keys? ..." for "Keep device").
    Button& with_description(std::string description);
    // Makes the button a control resource with an "invoke" action bound to it, and `handler`
    // its press handler; a second call replaces both.
    Button& on_invoke(Handler handler);

    void set_label(std::string label);
    const std::string& label() const { return label_; }
    const std::optional<actions::Resource>& control_resource() const { return resource_; }

    // One press; false (and nothing happens) while the button is not enabled. A press queues
    // the bound action's invocation, unless the binding is the button's own control resource:
    // its handler is what that action runs.
    bool activate();

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kButton.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kButton.widget_name;
    }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    mirn::toolkit::Size measure(mirn::toolkit::Size available) const override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    // Pressed, it holds the pointer until the release, which carries the press out where it
    // lands, on the control built in its place should its page be made anew meanwhile.
    bool wants_pointer_capture() const override { return pressed(); }
    bool resume_pointer_capture() override { return take_over_press(); }
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    void set_focus(bool focused) override;
    std::optional<mirn::toolkit::CursorCode> cursor_at(mirn::toolkit::Point point) const override;
    std::optional<std::string_view> tooltip() const override;
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    bool perform_action(mirn::toolkit::WidgetAction action, const mirn::toolkit::ActionValue& value,
                        mirn::toolkit::ActionOrigin origin) override;
    bool has_action_control_bindings() const override { return binding_.installed(); }
    void refresh_control_action_availability(
        const mirn::toolkit::ActionAvailability& availability) override;
    mirn::toolkit::OperationNameSet resource_operation_handlers() const override;
    std::vector<actions::Resource> resources() const override;
    mirn::toolkit::ResultOutcome invoke_resource_operation_v2(
        actions::OperationKind kind, std::string_view name, std::string_view payload,
        const mirn::toolkit::OperationOrigin& origin) override;
    bool needs_redraw() const override { return redraw_ || relayout_; }
    bool is_layout_dirty() const override;
    bool layout_needs_measure() const override { return is_layout_dirty(); }
    void mark_drawn() override;

  private:
    std::optional<std::string_view> own_id() const override { return id_; }
    bool press(bool queue_invocation);
    bool bound_to_itself() const;

    std::string id_;
    std::string label_;
    std::optional<std::string> accessible_name_;
    std::optional<std::string> tooltip_;
    std::optional<std::string> description_;
    std::optional<DocumentKey> key_;
    std::optional<actions::Resource> resource_;
    Handler handler_;
    double label_width_ = 0.0;
    double text_scale_ = 1.0;
    bool redraw_ = true;    // the look changed since the last frame
    bool relayout_ = true;  // the label changed since the last frame
};

}  // namespace mirn::ui::controls
