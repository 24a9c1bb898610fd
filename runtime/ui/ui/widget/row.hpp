#pragma once

#include "toolkit/identities.hpp"
#include "ui/widget/line.hpp"

namespace mirn::ui::widget {

// Children side by side, centred on the row's height unless told otherwise.
class Row final : public Line {
  public:
    Row() : Line(layout::Direction::row, layout::Align::center) {}

    std::string_view type_name() const override { return mirn::toolkit::identity::kRow.type_name; }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kRow.widget_name;
    }
};

}  // namespace mirn::ui::widget
