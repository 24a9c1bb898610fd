#pragma once

#include <memory>
#include <optional>
#include <string>

#include "mirn_ui/controls/control.hpp"
#include "mirn_ui/controls/value_source.hpp"
#include "toolkit-bindings/identities.hpp"

namespace mirn::ui::controls {

// An on/off switch. Activating it flips its value and writes it to its source. UI thread only.
class Toggle final : public BoundControl<Toggle, bool> {
  public:
    static constexpr double kWidth = 40.0;
    static constexpr double kHeight = 22.0;

    // A switch named `name` (its accessible label) whose value is the boolean under `key`.
    Toggle(std::string name, DocumentKey key);
    // A switch that keeps its own value.
    explicit Toggle(std::string name, bool value = false);
    static std::unique_ptr<Toggle> from_state(std::string name, toolkit::LocalState<bool> cell);

    Toggle& with_id(std::string id);

    bool value() const { return value_; }
    const std::string& name() const { return name_; }
    // The person's change: false (and nothing happens) while the switch is not enabled.
    bool set_value(bool value);

    std::string_view type_name() const override { return toolkit::identity::kToggle.type_name; }
    std::string_view widget_name() const override { return toolkit::identity::kToggle.widget_name; }
    void sync(toolkit::SyncContext& context) override;
    void draw(toolkit::Canvas& canvas, const toolkit::DrawContext& context) override;
    toolkit::EventFlow handle_event(const toolkit::Event& event,
                                    toolkit::EventContext& context) override;
    std::optional<toolkit::AccessibilityNode> accessibility() const override;
    bool perform_action(toolkit::WidgetAction action, const toolkit::ActionValue& value,
                        toolkit::ActionOrigin origin) override;

  private:
    std::optional<std::string_view> own_id() const override;

    std::string name_;
    std::optional<std::string> id_;
    ValueSource<bool> source_;
    bool value_ = false;
};

}  // namespace mirn::ui::controls
