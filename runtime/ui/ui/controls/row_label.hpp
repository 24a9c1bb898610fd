#pragma once

#include <string_view>

#include "toolkit/widget.hpp"

namespace mirn::ui::controls {

// Hands the visible label of a row, form or card to the controls under `widget` that have none
// yet, so that a control named by an internal key or a placeholder is read by what the person
// sees beside it. The innermost row labels first: a label already given stays. UI thread only.
void label_controls(mirn::toolkit::Widget& widget, std::string_view label);

}  // namespace mirn::ui::controls
