/*
 * Declares a leaf widget holding a label and a style that is either a tone code or a colour. It
 * also holds the layout node, placed pill, captured text scale and redraw flag that layout and
 * drawing fill in.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "toolkit/identities.hpp"
#include "toolkit/leaf_widget.hpp"
#include "ui/draw/color.hpp"

namespace mirn::ui::widget {

// A short status label on a pill, in a theme tone or an explicit colour.
class Badge final : public mirn::toolkit::LeafWidget {
  public:
    // Base font size; the drawn size is this times the theme's text_scale.
    static constexpr double kTextSize = 12.0;
    // Added on both sides of the measured label width, and the label is drawn this far from the
    // pill's left edge.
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
    mirn::toolkit::Rect pill() const { return pill_; }

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kBadge.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kBadge.widget_name;
    }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    bool needs_redraw() const override { return dirty_; }
    void mark_drawn() override { dirty_ = false; }
    bool is_layout_dirty() const override;
    bool layout_needs_measure() const override { return is_layout_dirty(); }

  private:
    std::string label_;
    // The tone code in tone form, the colour in colour form; draw branches on which alternative is
    // held.
    std::variant<std::uint8_t, draw::Color> style_;
    mirn::toolkit::LayoutNode node_;
    mirn::toolkit::Rect pill_;
    double label_width_ = 0.0;
    // The text scale captured at the last build_layout and reused by draw.
    double text_scale_ = 1.0;
    // Starts true so the first frame draws; mark_drawn clears it, and label or placement changes
    // set it again.
    bool dirty_ = true;
};

}  // namespace mirn::ui::widget
