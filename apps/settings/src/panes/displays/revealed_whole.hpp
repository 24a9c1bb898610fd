#pragma once

// A part of the page that asks, once, to be scrolled into view whole when it is first laid out:
// the Keep card's last row, so that both of its buttons are seen while the change waits for one
// of them.
// It takes no room of its own: its child is laid out in its place. UI thread only.

#include <string_view>

#include "toolkit/reveal_request.hpp"
#include "toolkit/single_child.hpp"

namespace settings::panes::displays {

class RevealedWhole final : public mirn::toolkit::SingleChild,
                            public mirn::toolkit::RevealRequester {
  public:
    static constexpr std::string_view kTypeName = "settings::panes::displays::RevealedWhole";
    static constexpr std::string_view kWidgetName = "RevealedWhole";

    explicit RevealedWhole(mirn::toolkit::WidgetBox child);

    std::string_view type_name() const override { return kTypeName; }
    std::string_view widget_name() const override { return kWidgetName; }
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    bool take_reveal_request() override;

  private:
    bool reveal_ = true;
};

}  // namespace settings::panes::displays
