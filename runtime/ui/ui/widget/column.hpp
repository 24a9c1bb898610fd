#pragma once

#include "toolkit/identities.hpp"
#include "ui/widget/line.hpp"

namespace mirn::ui::widget {

// Children one below the other, each as wide as the column unless told otherwise.
class Column final : public Line {
  public:
    Column() : Line(layout::Direction::column, layout::Align::stretch) {}

    // A tinted block behind the children, for a group inside a card.
    Column& with_framed(bool framed);
    // Hairlines between the children, for lists of items.
    Column& with_dividers(bool dividers);
    bool framed() const { return framed_; }
    bool dividers() const { return dividers_; }

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kColumn.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kColumn.widget_name;
    }

  private:
    void draw_background(mirn::toolkit::Canvas& canvas,
                         const mirn::toolkit::DrawContext& context) override;

    bool framed_ = false;
    bool dividers_ = false;
};

}  // namespace mirn::ui::widget
