#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "mirn_ui/draw/geometry.hpp"
#include "mirn_ui/draw/image_surface.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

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

// One SDL window with a software frame buffer that Cairo draws into at the drawable's pixel
// size. SDL must be initialised for video first. UI thread only.
class Window {
  public:
    static std::expected<std::unique_ptr<Window>, std::string> open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    std::uint32_t id() const;
    // Size in logical units, and the pixels per logical unit of the drawable (1 on most
    // displays, 2 on a doubled one).
    draw::Rect logical_bounds() const;
    double scale() const;

    // The frame buffer, resized to the current drawable size when that changed. Its Cairo
    // context maps logical units to pixels.
    draw::ImageSurface& frame();
    // Shows the frame; only the damaged logical rectangles are uploaded (all when empty).
    void present(std::span<const draw::Rect> damage);

  private:
    Window(SDL_Window* window, SDL_Renderer* renderer);
    void ensure_frame();

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int pixel_width_ = 0;
    int pixel_height_ = 0;
    std::unique_ptr<unsigned char[]> pixels_;
    std::unique_ptr<draw::ImageSurface> frame_;
};

// Pixels per logical unit from a window's logical and drawable widths; 1 when unknown.
double scale_factor(int logical_width, int drawable_width);

}  // namespace mirn::ui::window
