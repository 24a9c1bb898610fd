/*
 * A spacer is made only through flexible() or fixed(), because its constructor is private, and it
 * is handed out in a unique_ptr. It draws nothing and reports no damage or redraw. It asks for
 * layout and measuring until apply_layout has placed it once, and after that it stays clean.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/identities.hpp"
#include "toolkit/leaf_widget.hpp"

namespace mirn::ui::widget {

// Empty room in a row or column: flexible (takes what is left) or of a fixed size code.
class Spacer final : public mirn::toolkit::LeafWidget {
  public:
    // Size codes 0 to 5 stand for 4, 8, 12, 16, 24 and 32 units; larger codes for 32.
    static double size_of_code(std::uint8_t code);

    static std::unique_ptr<Spacer> flexible();
    static std::unique_ptr<Spacer> fixed(std::uint8_t size_code);

    // No size code means flexible.
    bool is_flexible() const { return !size_code_; }
    bool laid_out() const { return laid_out_; }

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kSpacer.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kSpacer.widget_name;
    }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas&, const mirn::toolkit::DrawContext&) override {}
    bool needs_redraw() const override { return false; }
    void collect_damage(std::vector<mirn::toolkit::Rect>&) const override {}
    // Once placed, a spacer never asks for layout again; its size code is set only at creation.
    bool is_layout_dirty() const override { return !laid_out_; }
    bool layout_needs_measure() const override { return !laid_out_; }
    void draw_with_presence(mirn::toolkit::Canvas&, const mirn::toolkit::DrawContext&,
                            const mirn::toolkit::PresenceContext&) override {}

  private:
    Spacer() = default;

    // Kept as the code given; it becomes units only when the layout is built.
    std::optional<std::uint8_t> size_code_;
    mirn::toolkit::LayoutNode node_;
    bool laid_out_ = false;
};

}  // namespace mirn::ui::widget
