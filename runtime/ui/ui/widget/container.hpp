#pragma once

#include <memory>

#include "toolkit/identities.hpp"
#include "toolkit/single_child.hpp"
#include "toolkit/widget.hpp"
#include "ui/layout/style.hpp"

namespace mirn::ui::widget {

// One child in a box whose size and spacing the caller sets through its style.
class Container final : public mirn::toolkit::SingleChild {
  public:
    explicit Container(layout::Style style = {});

    Container& with_child(std::unique_ptr<mirn::toolkit::Widget> child);
    layout::Style& style() { return style_; }
    using SingleChild::child;
    // Keeps the container and its subtree out of the accessibility tree; off unless set.
    Container& with_hidden_from_accessibility(bool hidden);

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kContainer.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kContainer.widget_name;
    }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    bool hides_from_accessibility() const override { return hidden_from_accessibility_; }

  private:
    layout::Style style_;
    mirn::toolkit::LayoutNode node_;
    bool hidden_from_accessibility_ = false;
};

}  // namespace mirn::ui::widget
