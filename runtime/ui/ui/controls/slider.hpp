#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/identities.hpp"
#include "ui/controls/control.hpp"
#include "ui/controls/value_source.hpp"

namespace mirn::ui::controls {

// The values a slider can take: from `minimum` to `maximum` in steps of `step` (0: any value).
struct SliderRange {
    double minimum = 0.0;
    double maximum = 1.0;
    double step = 0.0;

    // `value` on the nearest step, inside the range; the minimum for NaN.
    double fit(double value) const;
};

// A value on a horizontal track. A press on the track moves the value there (a press on the knob
// keeps it where it is) and captures the pointer: the value follows the pointer until the button
// is released, and the change is sent then, or at every move for a slider with live changes.
// The arrow keys move one step (a hundredth of the range without a step), Page Up and Page Down
// a tenth of the range (at least a step), Home and End to the ends; each key sends its change.
// UI thread only.
class Slider final : public BoundControl<Slider, double> {
  public:
    static constexpr double kHeight = 24.0;
    static constexpr double kMinWidth = 80.0;
    static constexpr double kKnobRadius = 8.0;
    static constexpr double kTrackHeight = 4.0;

    Slider(std::string name, SliderRange range, DocumentKey key);
    Slider(std::string name, SliderRange range, double value);
    static std::unique_ptr<Slider> from_state(std::string name, SliderRange range,
                                              mirn::toolkit::LocalState<double> cell);

    Slider& with_id(std::string id);
    // Sends the value at every move of a drag, for a level the person judges by ear while
    // dragging, rather than once at release.
    Slider& with_live_changes();
    // A level nobody could read: the slider shows its bare track with no knob or fill, reports
    // no value, and takes no change.
    Slider& with_value_unread();

    bool value_unread() const { return unread_; }

    double value() const { return value_; }
    const SliderRange& range() const { return range_; }
    bool dragging() const { return dragging_; }
    // The person's change, fitted to the range; false while the slider is not enabled.
    bool set_value(double value);

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kSlider.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kSlider.widget_name;
    }
    void sync(mirn::toolkit::SyncContext& context) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    void set_focus(bool focused) override;
    bool wants_pointer_capture() const override { return dragging_; }
    bool resume_pointer_capture() override;
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    std::optional<std::string_view> document_key() const override {
        if (const auto* key = source_.key()) return std::string_view(key->name());
        return std::nullopt;
    }
    bool perform_action(mirn::toolkit::WidgetAction action, const mirn::toolkit::ActionValue& value,
                        mirn::toolkit::ActionOrigin origin) override;

  private:
    std::optional<std::string_view> own_id() const override;
    double value_at(double x) const;
    double knob_x() const;
    double key_step() const;
    bool step_by(double delta) { return set_value(value_ + delta); }
    // Shows the value at `x` while the button is held; sent at once only with live changes.
    void drag_to(double x);
    // The button was released or the focus left: the value shown is sent, unless it was.
    void end_drag();

    std::string name_;
    std::optional<std::string> id_;
    SliderRange range_;
    ValueSource<double> source_;
    double value_ = 0.0;
    bool dragging_ = false;
    bool unread_ = false;
    bool live_ = false;
    // Where on the knob it was taken, so that taking it does not move it.
    double grab_offset_ = 0.0;
    // The value when the drag began; none when a rebuilt slider took over a drag whose start it
    // does not know.
    std::optional<double> drag_start_;
};

}  // namespace mirn::ui::controls
