#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ui/draw/geometry.hpp"
#include "ui/draw/image_surface.hpp"
#include "ui/window/page_toucher.hpp"

struct SDL_Window;
struct SDL_Surface;

namespace mirn::ui::window {

struct WindowOptions {
    std::string title;
    int width = 1280;  // logical units
    int height = 800;
    bool resizable = true;
    bool fullscreen = false;
    bool high_dpi = true;
    bool decorated = true;
};

// One SDL window whose own surface Cairo draws into at the drawable's pixel size, shown without
// any GPU driver. SDL must be initialised for video first. UI thread only.
class Window {
  public:
    static std::expected<std::unique_ptr<Window>, std::string> open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    std::uint32_t id() const;
    // Size in logical units (the zoom below included), and the pixels per unit of the window
    // system of the drawable (1 on most displays, 2 on a doubled one).
    draw::Rect logical_bounds() const;
    double scale() const;
    // How much larger than the window system's units the content is drawn: the interface scale
    // the person chose. It composes with the display's own scale in the frame, whose pixels per
    // logical unit are both; layout keeps rounding to the display's own. 1 by default.
    void set_zoom(double zoom);
    double zoom() const { return zoom_; }

    // The frame buffer, resized to the current drawable size when that changed. Its Cairo
    // context maps logical units to pixels. A new buffer's pages are brought in on a thread of
    // their own from the moment it is made; this waits for them, so ask for the frame only to
    // draw into it (or read it), after the layout.
    draw::ImageSurface& frame();
    // Counts the frame buffers this window had: when it changes (a resize gave the window a new
    // surface), the frame holds nothing yet and must be drawn whole. While a new buffer's pages
    // are being brought in, the window's surface is not looked at again (SDL would free the one
    // being touched if the window was resized meanwhile): `frame` tells of a newer one.
    std::uint64_t frame_generation();
    // Shows the frame; only the damaged logical rectangles are uploaded (all when empty).
    void present(std::span<const draw::Rect> damage);

  private:
    explicit Window(SDL_Window* window);
    void ensure_frame();

    SDL_Window* window_;
    // The window surface the frame was made for (owned by SDL) and its pixels at the time.
    SDL_Surface* surface_ = nullptr;
    void* surface_pixels_ = nullptr;
    // Set only when the window's pixel format is not Cairo's: the frame is drawn here first.
    std::unique_ptr<unsigned char[]> own_pixels_;
    std::unique_ptr<draw::ImageSurface> frame_;
    std::uint64_t frame_generation_ = 0;
    // Brings the pages of the newest frame buffer in.
    PageToucher toucher_;
    double zoom_ = 1.0;
};

// Pixels per logical unit from a window's logical and drawable widths; 1 when unknown.
double scale_factor(int logical_width, int drawable_width);

}  // namespace mirn::ui::window
