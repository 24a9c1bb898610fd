#pragma once

#include "toolkit/widget.hpp"

namespace mirn::toolkit {

// A widget without children: nothing below it to sync, an event is ignored unless the type takes
// events itself, and its box is the rectangle its layout gave it. Written once for the labels,
// pictures, controls and rows. UI thread only.
class LeafWidget : public Widget {
  public:
    void sync(SyncContext&) override {}
    EventFlow handle_event(const Event&, EventContext&) override { return EventFlow::Ignored; }
    Rect get_rect() const override { return rect_; }

  protected:
    // Set by the type's apply_layout.
    Rect rect_;
};

}  // namespace mirn::toolkit
