#pragma once

#include "toolkit/widget.hpp"

namespace mirn::ui::focus {

// Which widget has the keyboard: at most one, told through its set_focus. UI thread only.
class Focus {
  public:
    mirn::toolkit::Widget* focused() const { return focused_; }

    // Moves the focus to `widget`; true when it changed.
    bool focus(mirn::toolkit::Widget& widget);
    void clear();
    // Tab (forward) or Shift+Tab: the next focusable widget in tree order after the focused
    // one, wrapping at the ends, brought into view through the root. False when none exists.
    bool advance(mirn::toolkit::Widget& root, bool backward);
    // Keyboard activation (Space or Enter) of the focused widget: its click action, when it is
    // enabled. True when the widget performed it.
    bool activate();
    // Forgets a focused widget that is no longer in the tree (after a rebuild).
    void forget_missing(mirn::toolkit::Widget& root);

  private:
    mirn::toolkit::Widget* focused_ = nullptr;
};

}  // namespace mirn::ui::focus
