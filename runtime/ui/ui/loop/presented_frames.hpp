#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace mirn::ui::loop {

// The window's last frames and when each reached the screen, on the clock of SDL's event times
// (milliseconds since SDL started): the frames a person had in front of them when they made an
// input, known from its time. An input made no later than a frame's presenting was made before
// that frame could be seen. UI thread only.
class PresentedFrames {
  public:
    // A person answers what they saw within a few frames; older ones are long on the screen.
    static constexpr std::size_t kKept = 8;

    // Frame `frame` (its toolkit::seen_frames serial) was presented at `tick`.
    void presented(std::uint64_t frame, std::uint32_t tick);
    // The last frame on the screen before `made`, an input's time: 0 when none was; the one
    // before the oldest kept when the input is older than all of them.
    std::uint64_t shown_before(std::uint32_t made) const;

  private:
    struct Presented {
        std::uint64_t frame;
        std::uint32_t tick;
    };
    std::deque<Presented> kept_;  // oldest first
};

}  // namespace mirn::ui::loop
