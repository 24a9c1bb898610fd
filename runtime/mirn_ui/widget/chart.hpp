/*
 * Declares a leaf widget that draws a small line chart of its values, from left to right, against
 * a scale maximum inside a box of a given size. The values, colour, maximum and size are all set
 * at construction, and the widget takes part in layout through one layout node.
 */
#pragma once

#include <optional>
#include <vector>

#include "mirn_ui/draw/color.hpp"
#include "toolkit-bindings/identities.hpp"
#include "toolkit-bindings/leaf_widget.hpp"

namespace mirn::ui::widget {

// A small line chart of values from left to right, scaled to a maximum.
class Sparkline final : public toolkit::LeafWidget {
  public:
    // When only values and colour are given, the chart scales to 100 and asks for a 320 by 56 box.
    Sparkline(std::vector<double> values, draw::Color color, double maximum = 100.0,
              double width = 320.0, double height = 56.0);

    const std::vector<double>& values() const { return values_; }

    std::string_view type_name() const override { return toolkit::identity::kSparkline.type_name; }
    std::string_view widget_name() const override {
        return toolkit::identity::kSparkline.widget_name;
    }
    toolkit::LayoutNode build_layout(toolkit::LayoutContext& context) override;
    void apply_layout(const toolkit::ComputedLayout& layout, toolkit::Point origin) override;
    void draw(toolkit::Canvas& canvas, const toolkit::DrawContext& context) override;
    bool is_layout_dirty() const override;
    bool layout_needs_measure() const override { return is_layout_dirty(); }

  private:
    std::vector<double> values_;
    draw::Color color_;
    double maximum_;
    double width_;
    double height_;
    toolkit::LayoutNode node_;
};

}  // namespace mirn::ui::widget
