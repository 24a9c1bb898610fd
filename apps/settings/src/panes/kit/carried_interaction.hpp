#pragma once

// What the person is in the middle of when a pane's page is built anew: a drop-down list held
// open. The new page's control with the same id takes it over, so that a reading arriving while
// the list is open neither closes it nor moves its highlight. Focus follows on its own (the
// window hands it to the successor by id). UI thread only.

#include "toolkit/widget.hpp"

namespace settings::panes {

// Hands each open drop-down list and the field with the keyboard of `before` to the control of
// `after` with the same id.
void carry_interaction(const mirn::toolkit::Widget& before, mirn::toolkit::Widget& after);

}  // namespace settings::panes
