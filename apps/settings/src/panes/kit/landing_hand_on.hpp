#pragma once

#include <optional>
#include <string>

#include "toolkit/widget.hpp"

namespace settings::panes {

// The id of the control of `built` that takes the keyboard from `shown`, the page it replaces:
// the first control marked as a landing (a form's first field, a question's way back) that
// `shown` had no control of the same id for. None when no form or question came, or when the
// keyboard was not on `shown` (the person is in the sidebar or the search field).
std::optional<std::string> landing_shown_anew(const mirn::toolkit::Widget& shown,
                                              const mirn::toolkit::Widget& built);

}  // namespace settings::panes
