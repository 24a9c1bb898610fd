#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "ui/draw/color.hpp"

using cairo_t = struct _cairo;
using cairo_surface_t = struct _cairo_surface;

namespace mirn::ui::draw {

// An ARGB32 pixel buffer with a Cairo context on it whose transform maps logical units to
// pixels by `scale`. Frames are drawn here, then shown or saved.
class ImageSurface {
  public:
    ImageSurface(int pixel_width, int pixel_height, double scale = 1.0);
    // Wraps pixels owned by someone else (a window's surface); they must outlive this object.
    ImageSurface(unsigned char* pixels, int pixel_width, int pixel_height, int stride,
                 double scale);
    ~ImageSurface();
    ImageSurface(const ImageSurface&) = delete;
    ImageSurface& operator=(const ImageSurface&) = delete;

    cairo_t* context() const { return cr_; }
    int pixel_width() const { return width_; }
    int pixel_height() const { return height_; }
    double scale() const { return scale_; }

    void clear(Color color);
    // The colour of one pixel, unpremultiplied, as 0xAARRGGBB.
    std::uint32_t pixel(int x, int y) const;
    std::expected<void, std::string> write_png(const std::filesystem::path& file) const;

  private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
    int width_;
    int height_;
    double scale_;
};

}  // namespace mirn::ui::draw
