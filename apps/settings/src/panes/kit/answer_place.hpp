#pragma once

// Where a page says what came of a press: beside the control pressed, never above the page. A
// pane's view builds the page without its answers; these put an answer into the built page by the
// control it answers, so that no view has to carry the answer to the right row itself.

#include <optional>
#include <string_view>

#include "toolkit/widget.hpp"

namespace settings::panes {

// Which side of the pressed control's block an answer takes. Under it, unless the block stands at
// the window's foot: there the answer could not be seen without moving the control, so it stands
// over the block and the view scrolls by as much (the control keeps its place on the screen).
enum class AnswerSide : bool { Below, Above };

// Puts `answer` into `page` by the control `control` names (its accessible id, or the entry of the
// control document it keeps its value in): inside the nearest
// column that holds the control, right after (or before) the block of that column the control is
// in: its row, its labelled block, or the control itself in a column of controls. Answers false,
// and leaves `answer` with the caller, when the page shows no such control or no column holds it.
bool place_by_control(mirn::toolkit::Widget& page, std::string_view control,
                      mirn::toolkit::WidgetBox& answer, AnswerSide side = AnswerSide::Below);

// The box of the block of the nearest column that holds the control `control` names (where
// `place_by_control` puts an answer before or after), as the last layout placed it; none when the
// page shows no such control or no column holds it.
std::optional<mirn::toolkit::Rect> block_box(mirn::toolkit::Widget& page, std::string_view control);

// The box of the page's control `control` names, as the last layout placed it; none when the page
// shows no such control.
std::optional<mirn::toolkit::Rect> control_box(const mirn::toolkit::Widget& page,
                                               std::string_view control);

// The accessible id of the control of `page` that holds the keyboard; none when none does.
std::optional<std::string> focused_control(const mirn::toolkit::Widget& page);

}  // namespace settings::panes
