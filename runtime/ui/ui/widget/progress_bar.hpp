#pragma once

#include "toolkit/identities.hpp"
#include "toolkit/leaf_widget.hpp"
#include "ui/layout/style.hpp"

namespace mirn::ui::widget {

// A bar that shows a completed fraction, or an animated band while the amount is unknown.
class ProgressBar final : public mirn::toolkit::LeafWidget {
  public:
    static constexpr double kHeight = 6.0;
    static constexpr double kMinWidth = 80.0;
    // One sweep of the animated band.
    static constexpr double kPeriodSeconds = 1.6;

    // The fraction is clamped to [0, 1]; a NaN counts as 0.
    explicit ProgressBar(float fraction);
    // Turns the bar into its animated form.
    ProgressBar& indeterminate();

    void set_fraction(float fraction);
    float fraction() const { return fraction_; }
    bool is_indeterminate() const { return indeterminate_; }
    // Stops the animation (reduced motion); the band then rests in the middle.
    void set_animation_suppressed(bool suppressed);
    bool animation_suppressed() const { return suppressed_; }
    layout::Style& style() { return style_; }

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kProgressBar.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kProgressBar.widget_name;
    }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    bool needs_redraw() const override;
    bool needs_animation_frame() const override;
    void collect_damage(std::vector<mirn::toolkit::Rect>& damage) const override;
    void mark_drawn() override { dirty_ = false; }
    bool is_layout_dirty() const override;
    bool layout_needs_measure() const override { return is_layout_dirty(); }
    void draw_with_presence(mirn::toolkit::Canvas& canvas,
                            const mirn::toolkit::DrawContext& context,
                            const mirn::toolkit::PresenceContext& presence) override;

  private:
    float fraction_;
    bool indeterminate_ = false;
    bool suppressed_ = false;
    bool dirty_ = true;
    layout::Style style_;
    mirn::toolkit::LayoutNode node_;
};

}  // namespace mirn::ui::widget
