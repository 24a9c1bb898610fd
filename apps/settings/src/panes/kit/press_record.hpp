#pragma once

// Each press of a page's control that queued a change, kept for the window rather than for one
// pane, from the press to its answer: a section is built anew with a fresh pane when the
// application finishes an operation, and the person may open another page before a change is
// answered. A press is found again by the serial its change carries through the action host,
// never by the action it asked for: two presses of one action (two controls bound to it, or one
// pressed again while the first runs) are two presses, each answered by its own control. The
// controls are named by accessible id, which a rebuilt page gives its control again; the page by
// the kind of pane that showed it. UI thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/control_invocation.hpp"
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

// Notes that the control pressed queued the change of `action` of `resource`: the serial its
// change carries.
mirn::actions::PressId record_press(std::string_view resource, std::string_view action,
                                    RecordedPress press);
// The press with that serial; none when it was never recorded or is long past.
std::optional<RecordedPress> recorded_press(mirn::actions::PressId press);

// A refusal that came while another page was open: it waits for its own page.
struct WaitingAnswer {
    std::string resource;
    std::string action;
    mirn::actions::PressId press = mirn::actions::kNoPress;
    std::string refusal;
};
// Keeps the refusal of a press made on a page of kind `section` until such a page shows again;
// a later answer of the same change replaces it (none: the change went through after all).
void keep_for_section(std::string_view section, std::string_view resource, std::string_view action,
                      mirn::actions::PressId press, std::optional<std::string> refusal);
// The refusals kept for pages of kind `section`, oldest first, once.
std::vector<WaitingAnswer> take_kept_for_section(std::string_view section);

// An answer a page took and the person never saw: the window takes what came since its last turn
// and the person's change of page in one turn, or draws it in a frame that reaches the screen
// after the person pressed to leave, and the page went with the answer unseen. The next page of
// the kind says it as news.
struct UnshownAnswer {
    // The page's refusal of a press, else its answer to one (a page holds one of each).
    bool refusal = false;
    std::optional<std::string> control;  // the accessible id of the control it answers
    std::string text;                     // as the page said it
    // The refusal as the press's answer gave it, and as it named its control by id.
    std::optional<std::string> given;
    std::optional<std::string> naming_by_id;
};
// Keeps it for pages of kind `section`, in place of an older one of its slot.
void keep_unshown(std::string_view section, UnshownAnswer answer);
// The answers kept for pages of kind `section`, once.
std::vector<UnshownAnswer> take_unshown(std::string_view section);

}  // namespace settings::panes
