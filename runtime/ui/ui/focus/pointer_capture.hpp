#pragma once

#include <optional>
#include <string>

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
    void release();
    // After a rebuild: a holder that is no longer in the tree hands the pointer to the widget
    // with its accessible id, when that one resumes the drag (a page rebuilt while a slider is
    // dragged, since its change was taken, goes on following the pointer); else nobody holds it.
    void forget_missing(mirn::toolkit::Widget& root);

  private:
    mirn::toolkit::Widget* target_ = nullptr;
    // The holder's accessible id, noted when it took the pointer: the widget itself may be gone
    // by the time its successor is looked for.
    std::optional<std::string> target_id_;
};

}  // namespace mirn::ui::focus
