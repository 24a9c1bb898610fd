#include "toolkit/seen_frames.hpp"

namespace mirn::toolkit::seen_frames {
namespace {

struct Record {
    std::uint64_t drawn = 0;
    std::optional<std::uint64_t> at_input;
};

// Each thread that draws has windows of its own; nothing here is shared between threads.
Record& record() {
    thread_local Record kept;
    return kept;
}

}  // namespace

std::uint64_t frame_drawn() { return ++record().drawn; }

std::uint64_t last_drawn() { return record().drawn; }

void set_at_input(std::optional<std::uint64_t> frame) { record().at_input = frame; }

std::optional<std::uint64_t> at_input() { return record().at_input; }

bool seen(std::uint64_t serial) {
    const std::optional<std::uint64_t> shown = record().at_input;
    return !shown || serial <= *shown;
}

}  // namespace mirn::toolkit::seen_frames
