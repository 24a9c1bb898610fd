/*
 * Declares the Sparkline leaf, which takes its values, colour and scale once at construction and
 * draws them as a line chart in a box sized from width and height.
 */
#pragma once

#include <optional>
#include <vector>

#include "toolkit/identities.hpp"
#include "toolkit/leaf_widget.hpp"
#include "ui/draw/color.hpp"

namespace mirn::ui::widget {

// A small line chart of values from left to right, scaled to a maximum.
class Sparkline final : public mirn::toolkit::LeafWidget {
  public:
    // The values are kept as given; a maximum of zero or below is drawn as if it were 1, and the
    // defaults give a 320 by 56 box scaled to 100.
    Sparkline(std::vector<double> values, draw::Color color, double maximum = 100.0,
              double width = 320.0, double height = 56.0);

    const std::vector<double>& values() const { return values_; }

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kSparkline.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kSparkline.widget_name;
    }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    bool is_layout_dirty() const override;
    // Needs measuring exactly while it has not been laid out.
    bool layout_needs_measure() const override { return is_layout_dirty(); }

  private:
    std::vector<double> values_;
    draw::Color color_;
    double maximum_;
    double width_;
    double height_;
    mirn::toolkit::LayoutNode node_;
};

}  // namespace mirn::ui::widget
