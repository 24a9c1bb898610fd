#pragma once

// Which control of a page queued each change the action host took, kept for the window rather
// than for one pane: a section is built anew with a fresh pane when the application finishes an
// operation, and that pane takes the answer to a press made on its predecessor's page. The
// controls are named by accessible id, which a rebuilt page gives its control again. UI thread
// only.

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/geometry.hpp"

namespace settings::panes {

struct RecordedPress {
    std::string control;  // the control's accessible id
    // Where the control stood on the screen when it was pressed, and the window's height then.
    mirn::toolkit::Rect box;
    double window_height = 0.0;
};

// Notes that the control pressed queued the change of `action` of `resource`.
void record_press(std::string_view resource, std::string_view action, RecordedPress press);
// The latest press of that action of that resource; none when no control queued one.
std::optional<RecordedPress> recorded_press(std::string_view resource, std::string_view action);

}  // namespace settings::panes
