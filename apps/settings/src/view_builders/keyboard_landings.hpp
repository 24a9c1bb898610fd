#pragma once

#include "toolkit/widget.hpp"

// Marks for the controls that take the keyboard when a press brings them: the page base hands it
// to the first such control a new page shows, so that no pane has to. UI thread only.
namespace settings {

// The first field of a form that a press opens: typing goes there at once.
mirn::toolkit::WidgetBox first_field(mirn::toolkit::WidgetBox field);
// The control of a question that a press asks (a removal to confirm, a change to keep) which
// leaves everything as it was: a second Enter keeps, it never confirms.
mirn::toolkit::WidgetBox way_back(mirn::toolkit::WidgetBox control);

}  // namespace settings
