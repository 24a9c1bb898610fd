#pragma once

// Which control of a page queued each change the action host took, kept for the window rather
// than for one pane: a section is built anew with a fresh pane when the application finishes an
// operation, and the person may open another page before a change is answered. The controls are
// named by accessible id, which a rebuilt page gives its control again; the page by the kind of
// pane that showed it. UI thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/geometry.hpp"

namespace settings::panes {

struct RecordedPress {
    std::string control;  // the control's accessible id
    // Where the control stood on the screen when it was pressed, and the window's height then.
    mirn::toolkit::Rect box;
    double window_height = 0.0;
    // The kind of page it was pressed on (its pane's type name): only a page of that kind says
    // what came of it.
    std::string section;
};

// Notes that the control pressed queued the change of `action` of `resource`.
void record_press(std::string_view resource, std::string_view action, RecordedPress press);
// The latest press of that action of that resource; none when no control queued one.
std::optional<RecordedPress> recorded_press(std::string_view resource, std::string_view action);

// A refusal that came while another page was open: it waits for its own page.
struct WaitingAnswer {
    std::string resource;
    std::string action;
    std::string refusal;
};
// Keeps the refusal of a press made on a page of kind `section` until such a page shows again;
// a later answer of the same change replaces it (none: the change went through after all).
void keep_for_section(std::string_view section, std::string_view resource, std::string_view action,
                      std::optional<std::string> refusal);
// The refusals kept for pages of kind `section`, oldest first, once.
std::vector<WaitingAnswer> take_kept_for_section(std::string_view section);

}  // namespace settings::panes
