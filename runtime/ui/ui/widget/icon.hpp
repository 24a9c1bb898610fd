/*
 * Declares IconWidget, a leaf that keeps an icon code, a box size and a stroke width fixed from
 * construction and draws the icon in a square of that size.
 */
#pragma once

#include <cstdint>

#include "toolkit/identities.hpp"
#include "toolkit/leaf_widget.hpp"
#include "ui/icons/icon.hpp"

namespace mirn::ui::widget {

// An icon of the toolkit's set in a square box.
class IconWidget final : public mirn::toolkit::LeafWidget {
  public:
    // Size and stroke default to the icon set's own defaults; size_ is used for both the width and
    // the height.
    explicit IconWidget(std::uint8_t code, double size = icons::Icon::kDefaultSize,
                        double stroke = icons::Icon::kDefaultStroke);

    std::uint8_t code() const { return code_; }
    double size() const { return size_; }
    double stroke() const { return stroke_; }

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kIconWidget.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kIconWidget.widget_name;
    }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    bool is_layout_dirty() const override;
    // Needs measuring exactly while it has not been laid out.
    bool layout_needs_measure() const override { return is_layout_dirty(); }

  private:
    // Passed unchanged to icons::Icon when drawing.
    std::uint8_t code_;
    double size_;
    double stroke_;
    mirn::toolkit::LayoutNode node_;
};

}  // namespace mirn::ui::widget
