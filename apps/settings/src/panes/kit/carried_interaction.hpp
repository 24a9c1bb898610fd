#pragma once

// What the person is in the middle of when a pane's page is built anew: a drop-down list held
// open. The new page's control with the same id takes it over, so that a reading arriving while
// the list is open neither closes it nor moves its highlight. Focus follows on its own (the
// window hands it to the successor by id). UI thread only.

#include "toolkit/widget.hpp"

namespace settings::panes {

// A pane's own control that holds something of the person's beyond its value (a highlight the
// arrow keys moved, not yet chosen) takes it over from the control it replaces in a page built
// anew, as the drop-down lists and fields do: else a reading that lands while the person is at
// it puts their place back.
class CarriesInteraction {
  public:
    virtual ~CarriesInteraction() = default;
    // `before` is the shown page's widget with this control's id.
    virtual void carry_over_from(const mirn::toolkit::Widget& before) = 0;
};

// Hands each open drop-down list, the field with the keyboard and what a `CarriesInteraction`
// holds of `before` to the control of `after` with the same id.
void carry_interaction(const mirn::toolkit::Widget& before, mirn::toolkit::Widget& after);

}  // namespace settings::panes
