#pragma once

#include "toolkit/widget.hpp"

namespace mirn::ui::focus {

// The widget that holds the pointer (a slider being dragged, an open drop-down list, a field
// selecting text): it receives every pointer event wherever the pointer is, until it lets go.
// UI thread only.
class PointerCapture {
  public:
    mirn::toolkit::Widget* target() const { return target_; }

    // Asks the tree again: the deepest widget whose wants_pointer_capture answers true.
    void refresh(mirn::toolkit::Widget& root);
    void release() { target_ = nullptr; }
    void forget_missing(mirn::toolkit::Widget& root);

  private:
    mirn::toolkit::Widget* target_ = nullptr;
};

}  // namespace mirn::ui::focus
