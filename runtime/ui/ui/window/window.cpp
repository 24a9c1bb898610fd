#include "ui/window/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mirn::ui::window {
namespace {

// Cairo's ARGB32 is a native-endian 0xAARRGGBB word; these window formats have the same layout
// (the second ignores the alpha byte), so Cairo can draw straight into the window's pixels.
bool cairo_compatible(const SDL_Surface& surface) {
    const Uint32 format = surface.format->format;
    return (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) &&
           surface.pitch % 4 == 0;
}

}  // namespace

double scale_factor(int logical_width, int drawable_width) {
    if (logical_width <= 0 || drawable_width <= 0) return 1.0;
    return static_cast<double>(drawable_width) / static_cast<double>(logical_width);
}

std::expected<std::unique_ptr<Window>, std::string> Window::open(const WindowOptions& options) {
    // Frames are drawn by Cairo on the CPU and shown through the window's own surface. Left to
    // itself SDL would back that surface with a GL texture, loading a GL driver (and with a
    // software one, LLVM and its threads) only to copy finished pixels; a choice made in the
    // environment still wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
    if (SDL_GetWindowSurface(window) == nullptr) {
        std::string error = std::string("cannot draw into the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        return std::unexpected(std::move(error));
    }
    auto opened = std::unique_ptr<Window>(new Window(window));
    // The frame buffer's pages come in while the first frame is laid out.
    opened->ensure_frame();
    return opened;
}

Window::Window(SDL_Window* window) : window_(window) {}

Window::~Window() {
    toucher_.finish();
    frame_.reset();
    SDL_DestroyWindow(window_);
}

std::uint32_t Window::id() const { return SDL_GetWindowID(window_); }

draw::Rect Window::logical_bounds() const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {0.0, 0.0, static_cast<double>(w) / zoom_, static_cast<double>(h) / zoom_};
}

void Window::set_zoom(double zoom) {
    if (!(zoom > 0.0) || zoom == zoom_) return;
    zoom_ = zoom;
    // The frame maps the new logical units to pixels from now on: it is made again.
    frame_.reset();
}

double Window::scale() const {
    // The frame's own while its pages are brought in: the surface is not looked at meanwhile.
    if (toucher_.busy() && frame_) return frame_->scale();
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (const SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
        return scale_factor(w, surface->w);
    }
    int pw = 0;
    int ph = 0;
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    return scale_factor(w, pw);
}

void Window::ensure_frame() {
    // The window's surface is replaced when the window is resized; the frame follows it. SDL
    // frees the old surface then, so the pages of that one must be in first.
    toucher_.finish();
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (frame_ && surface == surface_ &&
        (surface == nullptr ||
         (surface->pixels == surface_pixels_ && surface->w == frame_->pixel_width() &&
          surface->h == frame_->pixel_height()))) {
        return;
    }
    frame_.reset();
    own_pixels_.reset();
    surface_ = surface;
    surface_pixels_ = surface != nullptr ? surface->pixels : nullptr;
    ++frame_generation_;
    const double s = scale() * zoom_;
    if (surface != nullptr && cairo_compatible(*surface)) {
        frame_ = std::make_unique<draw::ImageSurface>(static_cast<unsigned char*>(surface->pixels),
                                                      surface->w, surface->h, surface->pitch, s);
        toucher_.start(surface->pixels, static_cast<std::size_t>(surface->pitch) * surface->h);
        return;
    }
    // Another pixel format (or no surface at all): draw into a buffer of our own and let SDL
    // convert the damaged parts as they are shown.
    int pw = surface != nullptr ? surface->w : 0;
    int ph = surface != nullptr ? surface->h : 0;
    if (pw <= 0 || ph <= 0) {
        pw = std::max(1, static_cast<int>(logical_bounds().width() * zoom_));
        ph = std::max(1, static_cast<int>(logical_bounds().height() * zoom_));
    }
    const int stride = pw * 4;
    own_pixels_ = std::make_unique<unsigned char[]>(static_cast<std::size_t>(stride) * ph);
    frame_ = std::make_unique<draw::ImageSurface>(own_pixels_.get(), pw, ph, stride, s);
}

draw::ImageSurface& Window::frame() {
    ensure_frame();
    toucher_.finish();
    return *frame_;
}

std::uint64_t Window::frame_generation() {
    if (!toucher_.busy()) ensure_frame();
    return frame_generation_;
}

void Window::present(std::span<const draw::Rect> damage) {
    ensure_frame();
    if (surface_ == nullptr) return;
    const int width = frame_->pixel_width();
    const int height = frame_->pixel_height();
    const double s = frame_->scale();
    std::vector<SDL_Rect> rects;
    rects.reserve(std::max<std::size_t>(damage.size(), 1));
    for (const draw::Rect& d : damage) {
        const int x0 = std::clamp(static_cast<int>(std::floor(d.x0 * s)), 0, width);
        const int y0 = std::clamp(static_cast<int>(std::floor(d.y0 * s)), 0, height);
        const int x1 = std::clamp(static_cast<int>(std::ceil(d.x1 * s)), 0, width);
        const int y1 = std::clamp(static_cast<int>(std::ceil(d.y1 * s)), 0, height);
        if (x1 > x0 && y1 > y0) rects.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    if (damage.empty()) rects.push_back({0, 0, width, height});
    if (rects.empty()) return;
    if (own_pixels_) {
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            own_pixels_.get(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (source == nullptr) return;
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        for (SDL_Rect r : rects) {
            SDL_Rect to = r;
            SDL_BlitSurface(source, &r, surface_, &to);
        }
        SDL_FreeSurface(source);
    }
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

}  // namespace mirn::ui::window
