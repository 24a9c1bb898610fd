/*
 * Opens an SDL window with a renderer and keeps a CPU pixel buffer, wrapped in a
 * draw::ImageSurface, that callers paint through frame() and put on screen with present(). The
 * buffer and a streaming ARGB8888 texture are sized to the renderer's output in pixels.
 * ensure_frame rebuilds them lazily whenever that size changes, so frame() and present() both call
 * it first. present() copies the damaged regions of the buffer into the texture, then copies the
 * whole texture to the renderer and presents it.
 */
#include "mirn_ui/window/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mirn::ui::window {

// Ratio of drawable width to logical width; e.g. a window 1280 units wide with a 2560-pixel
// drawable gives 2.0. A zero or negative width on either side yields 1.0, so callers never divide
// by zero.
double scale_factor(int logical_width, int drawable_width) {
    if (logical_width <= 0 || drawable_width <= 0) return 1.0;
    return static_cast<double>(drawable_width) / static_cast<double>(logical_width);
}

// Each option maps to one SDL flag. A failed window creation returns SDL's error text as the
// unexpected value.
std::expected<std::unique_ptr<Window>, std::string> Window::open(const WindowOptions& options) {
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.high_dpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (!options.decorated) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         options.width, options.height, flags);
    if (window == nullptr) {
        return std::unexpected(std::string("cannot open the window: ") + SDL_GetError());
    }
    // Frames are drawn on the CPU; without a display to show them on (offscreen, dummy) a GL
    // renderer would only add a software rasteriser and its threads.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool headless = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 ||
                                                std::strcmp(driver, "dummy") == 0);
    // The first attempt lets SDL choose any renderer, except on a headless driver where software
    // is requested directly. If that attempt fails, the software renderer is tried once more
    // before giving up.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, headless ? SDL_RENDERER_SOFTWARE : 0);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        std::string error = std::string("cannot draw into the window: ") + SDL_GetError();
        // The window is destroyed here because no Window object owns it yet.
        SDL_DestroyWindow(window);
        return std::unexpected(std::move(error));
    }
    return std::unique_ptr<Window>(new Window(window, renderer));
}

Window::Window(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}

// The surface goes before the texture, renderer and window. The texture also goes before the
// renderer that created it.
Window::~Window() {
    frame_.reset();
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
}

std::uint32_t Window::id() const { return SDL_GetWindowID(window_); }

draw::Rect Window::logical_bounds() const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {0.0, 0.0, static_cast<double>(w), static_cast<double>(h)};
}

double Window::scale() const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    int pw = 0;
    int ph = 0;
    // If the output size cannot be read, the scale falls back to 1.
    if (SDL_GetRendererOutputSize(renderer_, &pw, &ph) != 0) return 1.0;
    return scale_factor(w, pw);
}

void Window::ensure_frame() {
    int pw = 0;
    int ph = 0;
    // When the renderer reports no usable output size, the logical window size is used instead. It
    // is clamped to at least 1x1, so the texture and buffer never get a zero dimension.
    if (SDL_GetRendererOutputSize(renderer_, &pw, &ph) != 0 || pw <= 0 || ph <= 0) {
        pw = std::max(1, static_cast<int>(logical_bounds().width()));
        ph = std::max(1, static_cast<int>(logical_bounds().height()));
    }
    // An unchanged size keeps the existing buffer, so what was drawn in the last frame is still
    // there.
    if (frame_ && pw == pixel_width_ && ph == pixel_height_) return;
    // The surface points into pixels_, so it is dropped before that buffer is replaced.
    frame_.reset();
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pw, ph);
    pixel_width_ = pw;
    pixel_height_ = ph;
    // Four bytes per ARGB8888 pixel, with rows packed and no padding; e.g. 800 pixels wide gives a
    // 3200-byte stride.
    const int stride = pw * 4;
    pixels_ = std::make_unique<unsigned char[]>(static_cast<std::size_t>(stride) * ph);
    // The surface gets scale(), so its context maps logical units to pixels.
    frame_ = std::make_unique<draw::ImageSurface>(pixels_.get(), pw, ph, stride, scale());
}

draw::ImageSurface& Window::frame() {
    ensure_frame();
    return *frame_;
}

void Window::present(std::span<const draw::Rect> damage) {
    ensure_frame();
    // Texture creation in ensure_frame can fail; in that case nothing is uploaded or shown.
    if (texture_ == nullptr) return;
    const int stride = pixel_width_ * 4;
    const double s = frame_->scale();
    // Each rectangle is uploaded from its matching offset in the buffer, using the full-buffer
    // stride so SDL steps row by row.
    auto upload = [&](const SDL_Rect& r) {
        if (r.w <= 0 || r.h <= 0) return;
        SDL_UpdateTexture(texture_, &r,
                          pixels_.get() + static_cast<std::ptrdiff_t>(r.y) * stride +
                              static_cast<std::ptrdiff_t>(r.x) * 4,
                          stride);
    };
    // An empty damage list uploads the whole frame.
    if (damage.empty()) {
        upload({0, 0, pixel_width_, pixel_height_});
    }
    for (const draw::Rect& d : damage) {
        // Logical edges are scaled to pixels, rounded outward so partly covered pixels are
        // included, then clamped to the buffer. E.g. at scale 2 the logical span 10.3..20.1
        // becomes pixels 20..41.
        const int x0 = std::clamp(static_cast<int>(std::floor(d.x0 * s)), 0, pixel_width_);
        const int y0 = std::clamp(static_cast<int>(std::floor(d.y0 * s)), 0, pixel_height_);
        const int x1 = std::clamp(static_cast<int>(std::ceil(d.x1 * s)), 0, pixel_width_);
        const int y1 = std::clamp(static_cast<int>(std::ceil(d.y1 * s)), 0, pixel_height_);
        upload({x0, y0, x1 - x0, y1 - y0});
    }
    // The whole texture is copied to the renderer each time; only the upload is limited to the
    // damage.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

}  // namespace mirn::ui::window
