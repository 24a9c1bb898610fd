/*
 * Grabs the whole root window of an X display as raw image bytes and compares grabs, to find when
 * the screen has stopped changing or has changed from an earlier frame. take makes one grab;
 * settled repeats it until two grabs a gap apart match; changed_from repeats settled until the
 * settled picture differs. Frames are compared byte for byte, so any pixel change counts.
 */
#include "support/server_frames.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <thread>

namespace settings::testing {

ServerFrames::ServerFrames(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    // On failure display_ stays null and every grab returns none.
    if (display_ == nullptr) error_ = "the display " + display + " cannot be opened";
}

ServerFrames::~ServerFrames() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

std::optional<ServerFrames::Frame> ServerFrames::take() {
    if (display_ == nullptr) return std::nullopt;
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, root, &attributes) == 0) return std::nullopt;
    XImage* image = XGetImage(display_, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    // The size counts bytes_per_line, which can include padding past the last pixel of each row,
    // so rows are copied whole.
    const std::size_t size =
        static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
    Frame frame(size);
    std::memcpy(frame.data(), image->data, size);
    // The frame holds its own copy of the bytes, so the XImage is freed at once.
    XDestroyImage(image);
    return frame;
}

std::optional<ServerFrames::Frame> ServerFrames::settled(std::chrono::milliseconds gap,
                                                         std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<Frame> last = take();
    while (last && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(gap);
        std::optional<Frame> next = take();
        // Only two consecutive grabs one gap apart that match are returned; a failed grab ends the
        // wait with none.
        if (next && *next == *last) return next;
        last = std::move(next);
    }
    return std::nullopt;
}

std::optional<ServerFrames::Frame> ServerFrames::changed_from(const Frame& before,
                                                              std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Each round waits for a settled screen with a 400 ms gap within the time left, so a
        // picture still in motion is never returned.
        std::optional<Frame> frame = settled(std::chrono::milliseconds(400), left);
        if (frame && *frame != before) return frame;
    }
    return std::nullopt;
}

}  // namespace settings::testing
