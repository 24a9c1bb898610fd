#pragma once

// Frames read from an X server as a client of the test's own (XGetImage of the root window): what
// a person would see, taken without sending the program any input or bus call, so that a frame
// that changes proves the program drew by itself.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace settings::testing {

class ServerFrames {
  public:
    using Frame = std::vector<std::uint8_t>;

    explicit ServerFrames(const std::string& display);
    ~ServerFrames();
    ServerFrames(const ServerFrames&) = delete;
    ServerFrames& operator=(const ServerFrames&) = delete;

    // Empty when the display cannot be opened.
    const std::string& error() const { return error_; }

    // The screen's pixels now; none when they cannot be read.
    std::optional<Frame> take();
    // A frame that held still: two frames `gap` apart that are equal, within `limit`.
    std::optional<Frame> settled(std::chrono::milliseconds gap, std::chrono::milliseconds limit);
    // Waits, within `limit`, for a settled frame other than `before`.
    std::optional<Frame> changed_from(const Frame& before, std::chrono::milliseconds limit);

  private:
    _XDisplay* display_ = nullptr;
    std::string error_;
};

}  // namespace settings::testing
