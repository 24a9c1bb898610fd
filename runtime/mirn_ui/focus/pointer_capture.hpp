#pragma once

#include "toolkit-bindings/widget.hpp"

namespace mirn::ui::focus {

// The widget that holds the pointer (a slider being dragged, an open drop-down list, a field
// selecting text): it receives every pointer event wherever the pointer is, until it lets go.
// UI thread only.
class PointerCapture {
  public:
    toolkit::Widget* target() const { return target_; }

    // Asks the tree again: the deepest widget whose wants_pointer_capture answers true.
    void refresh(toolkit::Widget& root);
    void release() { target_ = nullptr; }
    void forget_missing(toolkit::Widget& root);

  private:
    toolkit::Widget* target_ = nullptr;
};

}  // namespace mirn::ui::focus
