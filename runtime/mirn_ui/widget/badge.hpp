#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "mirn_ui/draw/color.hpp"
#include "toolkit-bindings/identities.hpp"
#include "toolkit-bindings/leaf_widget.hpp"

namespace mirn::ui::widget {

// A short status label on a pill, in a theme tone or an explicit colour.
class Badge final : public toolkit::LeafWidget {
  public:
    static constexpr double kTextSize = 12.0;
    static constexpr double kPaddingX = 8.0;
    static constexpr double kPaddingY = 2.0;

    // Tone form: the theme's badge tone (theme::BadgeTone codes).
    Badge(std::string label, std::uint8_t tone);
    // Colour form.
    static std::unique_ptr<Badge> with_color(std::string label, draw::Color color);

    void set_label(std::string label);
    const std::string& label() const { return label_; }
    const std::variant<std::uint8_t, draw::Color>& style() const { return style_; }
    // The pill inside the layout rectangle, set by apply_layout.
    toolkit::Rect pill() const { return pill_; }

    std::string_view type_name() const override { return toolkit::identity::kBadge.type_name; }
    std::string_view widget_name() const override { return toolkit::identity::kBadge.widget_name; }
    toolkit::LayoutNode build_layout(toolkit::LayoutContext& context) override;
    void apply_layout(const toolkit::ComputedLayout& layout, toolkit::Point origin) override;
    void draw(toolkit::Canvas& canvas, const toolkit::DrawContext& context) override;
    std::optional<toolkit::AccessibilityNode> accessibility() const override;
    bool needs_redraw() const override { return dirty_; }
    void mark_drawn() override { dirty_ = false; }
    bool is_layout_dirty() const override;
    bool layout_needs_measure() const override { return is_layout_dirty(); }

  private:
    std::string label_;
    std::variant<std::uint8_t, draw::Color> style_;
    toolkit::LayoutNode node_;
    toolkit::Rect pill_;
    double label_width_ = 0.0;
    double text_scale_ = 1.0;
    bool dirty_ = true;
};

}  // namespace mirn::ui::widget
