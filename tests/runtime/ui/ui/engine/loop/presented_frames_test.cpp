#include "ui/loop/presented_frames.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace mirn::ui::loop {
namespace {

// An input made no later than a frame's presenting was made before that frame could be seen.
TEST(PresentedFrames, AnInputSawTheLastFramePresentedBeforeItWasMade) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> presented;  // frame, tick
        std::uint32_t made;
        std::uint64_t shown;
    };
    const std::uint32_t wraps = 0xFFFFFFF0U;
    const std::vector<Case> cases = {
        {"nothing presented yet", {}, 100, 0},
        {"made before the first frame", {{1, 100}}, 90, 0},
        {"made as the first frame was presented", {{1, 100}}, 100, 0},
        {"made after the first frame", {{1, 100}}, 101, 1},
        {"made between two frames", {{4, 100}, {5, 200}}, 150, 4},
        {"made as the later frame was presented", {{4, 100}, {5, 200}}, 200, 4},
        {"made after both", {{4, 100}, {5, 200}}, 250, 5},
        {"made before every frame kept", {{4, 100}, {5, 200}}, 50, 3},
        {"the clock wrapped since the frame", {{7, wraps}}, 5, 7},
        {"the clock wrapped since the input", {{7, 5}}, wraps, 6},
    };
    for (const Case& c : cases) {
        PresentedFrames frames;
        for (const auto& [frame, tick] : c.presented) frames.presented(frame, tick);
        EXPECT_EQ(frames.shown_before(c.made), c.shown) << c.name;
    }
}

// The oldest frames go: an input older than all that are kept saw none of them.
TEST(PresentedFrames, AnInputOlderThanTheFramesKeptSawNoneOfThem) {
    PresentedFrames frames;
    const auto count = static_cast<std::uint64_t>(PresentedFrames::kKept) + 3;
    for (std::uint64_t frame = 1; frame <= count; ++frame) {
        frames.presented(frame, static_cast<std::uint32_t>(frame * 10));
    }
    EXPECT_EQ(frames.shown_before(15), 3U);
    EXPECT_EQ(frames.shown_before(45), 4U);
}

}  // namespace
}  // namespace mirn::ui::loop
