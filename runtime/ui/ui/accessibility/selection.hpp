#pragma once

namespace mirn::ui::accessibility {

// A widget that can be the selected one of a set (a sidebar row, a list entry) says so by
// implementing this beside mirn::toolkit::Widget; the tree reads it into the node's selected state.
class Selectable {
  public:
    virtual ~Selectable() = default;

    virtual bool is_selected() const = 0;

  protected:
    Selectable() = default;
    Selectable(const Selectable&) = default;
    Selectable& operator=(const Selectable&) = default;
};

}  // namespace mirn::ui::accessibility
