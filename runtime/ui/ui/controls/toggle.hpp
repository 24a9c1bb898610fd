#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/identities.hpp"
#include "ui/controls/control.hpp"
#include "ui/controls/value_source.hpp"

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
    static std::unique_ptr<Toggle> from_state(std::string name,
                                              mirn::toolkit::LocalState<bool> cell);

    Toggle& with_id(std::string id);
    // A switch whose state nobody could read: it claims neither on nor off, drawn as an empty
    // track, reports no checked state, and takes no change.
    Toggle& with_state_unread();

    bool state_unread() const { return unread_; }

    bool value() const { return value_; }
    const std::string& name() const { return name_; }
    // The person's change: false (and nothing happens) while the switch is not enabled.
    bool set_value(bool value);

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kToggle.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kToggle.widget_name;
    }
    void sync(mirn::toolkit::SyncContext& context) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    // Pressed, it holds the pointer until the release, which carries the press out where it
    // lands, on the control built in its place should its page be made anew meanwhile.
    bool wants_pointer_capture() const override { return pressed(); }
    bool resume_pointer_capture() override { return take_over_press(); }
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    std::optional<std::string_view> document_key() const override {
        if (const auto* key = source_.key()) return std::string_view(key->name());
        return std::nullopt;
    }
    bool perform_action(mirn::toolkit::WidgetAction action, const mirn::toolkit::ActionValue& value,
                        mirn::toolkit::ActionOrigin origin) override;

  private:
    std::optional<std::string_view> own_id() const override;

    std::string name_;
    std::optional<std::string> id_;
    ValueSource<bool> source_;
    bool value_ = false;
    bool unread_ = false;
};

}  // namespace mirn::ui::controls
