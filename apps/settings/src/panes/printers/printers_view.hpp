#pragma once

#include "collab/document.hpp"
#include "panes/printers/printers_state.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::printers {

// The printers page for `state`: up to five cards. Its buttons set their entries of `document`
// (keyed by their control ids) to true. UI thread only.
mirn::toolkit::WidgetBox printers_page(const PrintersState& state, const PrinterKeys& keys,
                                       mirn::collab::Document& document);

}  // namespace settings::panes::printers
