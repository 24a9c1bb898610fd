#pragma once

#include <cstdint>
#include <optional>

namespace mirn::toolkit {

// Which of the frames drawn had reached the screen when the person made the input the window
// takes in this turn. A press handled in the turn after a frame was drawn may have been made
// before that frame was on the screen: what first showed in it, the person never saw. The window
// loop says so for each input it hands on, from when each frame was presented and when the input
// was made; where nothing says it (a headless driver, a turn no input started), every frame
// drawn counts as seen. UI thread only: each thread keeps its own record.
namespace seen_frames {

// Notes that a frame was drawn; answers its serial, rising from 1.
std::uint64_t frame_drawn();
// The serial of the last frame drawn; 0 before any.
std::uint64_t last_drawn();
// The last frame on the screen when the turn's input was made (0: none had reached it yet);
// none: not known, every frame drawn counts as seen.
void set_at_input(std::optional<std::uint64_t> frame);
std::optional<std::uint64_t> at_input();
// Whether the person could have seen frame `serial` before making the turn's input.
bool seen(std::uint64_t serial);

}  // namespace seen_frames
}  // namespace mirn::toolkit
