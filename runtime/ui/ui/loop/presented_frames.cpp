#include "ui/loop/presented_frames.hpp"

namespace mirn::ui::loop {
namespace {

// Whether `later` comes after `earlier` on SDL's millisecond clock, which wraps after 49 days.
bool after(std::uint32_t later, std::uint32_t earlier) {
    return static_cast<std::int32_t>(later - earlier) > 0;
}

}  // namespace

void PresentedFrames::presented(std::uint64_t frame, std::uint32_t tick) {
    if (kept_.size() >= kKept) kept_.pop_front();
    kept_.push_back({frame, tick});
}

std::uint64_t PresentedFrames::shown_before(std::uint32_t made) const {
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        if (after(made, it->tick)) return it->frame;
    }
    if (kept_.empty()) return 0;
    return kept_.front().frame - 1;
}

}  // namespace mirn::ui::loop
