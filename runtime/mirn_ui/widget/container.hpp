#pragma once

#include <memory>

#include "mirn_ui/layout/style.hpp"
#include "toolkit-bindings/identities.hpp"
#include "toolkit-bindings/single_child.hpp"
#include "toolkit-bindings/widget.hpp"

namespace mirn::ui::widget {

// One child in a box whose size and spacing the caller sets through its style.
class Container final : public toolkit::SingleChild {
  public:
    explicit Container(layout::Style style = {});

    Container& with_child(std::unique_ptr<toolkit::Widget> child);
    layout::Style& style() { return style_; }
    using SingleChild::child;
    // Keeps the container and its subtree out of the accessibility tree; off unless set.
    Container& with_hidden_from_accessibility(bool hidden);

    std::string_view type_name() const override { return toolkit::identity::kContainer.type_name; }
    std::string_view widget_name() const override {
        return toolkit::identity::kContainer.widget_name;
    }
    toolkit::LayoutNode build_layout(toolkit::LayoutContext& context) override;
    void apply_layout(const toolkit::ComputedLayout& layout, toolkit::Point origin) override;
    bool hides_from_accessibility() const override { return hidden_from_accessibility_; }

  private:
    layout::Style style_;
    toolkit::LayoutNode node_;
    bool hidden_from_accessibility_ = false;
};

}  // namespace mirn::ui::widget
