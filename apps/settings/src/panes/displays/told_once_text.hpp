#pragma once

// A text that changes while it is shown (the seconds left before a layout goes back) and is told
// to assistive technology as it read when it first appeared: a screen reader hears the question
// once, and then the person's answer to it, not every second of the count. It takes no room of
// its own: the shown text is laid out in its place. UI thread only.

#include <string>
#include <string_view>

#include "toolkit/single_child.hpp"

namespace settings::panes::displays {

class ToldOnceText : public mirn::toolkit::SingleChild {
  public:
    static constexpr std::string_view kTypeName = "settings::panes::displays::ToldOnceText";
    static constexpr std::string_view kWidgetName = "ToldOnceText";

    // `shown` is drawn; `told` is what assistive technology reads in its place.
    ToldOnceText(mirn::toolkit::WidgetBox shown, std::string told);

    std::string_view type_name() const override { return kTypeName; }
    std::string_view widget_name() const override { return kWidgetName; }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;

  private:
    std::string told_;
};

}  // namespace settings::panes::displays
