#pragma once

#include <memory>
#include <string_view>

#include "toolkit/single_child.hpp"
#include "toolkit/widget.hpp"

namespace mirn::ui::widget {

// Shows its child over what stands above its own place, taking no room in the column it is in:
// a note about the control at the window's foot that could not be seen under it, and that must
// not push the rest of the page up by its height either (what the person aims at next stays
// where they saw it). The child is drawn on the card's colour, over what it covers. UI thread
// only.
class FloatAbove final : public mirn::toolkit::SingleChild {
  public:
    explicit FloatAbove(std::unique_ptr<mirn::toolkit::Widget> child);

    std::string_view type_name() const override {
        return "mirn_ui::widget::float_above::FloatAbove";
    }
    std::string_view widget_name() const override { return "FloatAbove"; }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    // Places the child so that its foot meets the top of the place the layout gave it.
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    // Places the child so that its foot meets `foot`, for an owner that keeps the float out of
    // the flow of its content and knows what it stands over.
    void place_above(const mirn::toolkit::ComputedLayout& layout, mirn::toolkit::Point foot);
    void draw_with_presence(mirn::toolkit::Canvas& canvas,
                            const mirn::toolkit::DrawContext& context,
                            const mirn::toolkit::PresenceContext& presence) override;

  private:
    mirn::toolkit::LayoutNode node_;
};

}  // namespace mirn::ui::widget
