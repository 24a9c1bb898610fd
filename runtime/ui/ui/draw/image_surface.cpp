/*
 * Owns a Cairo ARGB32 image surface and the context drawing on it, over pixels it allocates or a
 * caller's buffer. The context is scaled once in the constructor, so all later drawing is in
 * logical units while width_ and height_ stay in pixels. Pixels can be cleared, read back
 * unpremultiplied, or saved as PNG.
 */
#include "ui/draw/image_surface.hpp"

#include <cairo.h>

namespace mirn::ui::draw {

ImageSurface::ImageSurface(int pixel_width, int pixel_height, double scale)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixel_width, pixel_height)),
      cr_(cairo_create(surface_)),
      width_(pixel_width),
      height_(pixel_height),
      scale_(scale) {
    cairo_scale(cr_, scale, scale);
}

ImageSurface::ImageSurface(unsigned char* pixels, int pixel_width, int pixel_height, int stride,
                           double scale)
    : surface_(cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, pixel_width,
                                                   pixel_height, stride)),
      cr_(cairo_create(surface_)),
      width_(pixel_width),
      height_(pixel_height),
      scale_(scale) {
    cairo_scale(cr_, scale, scale);
}

ImageSurface::~ImageSurface() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void ImageSurface::clear(Color color) {
    cairo_save(cr_);
    // SOURCE overwrites each pixel, alpha included, instead of blending over it; restore puts the
    // earlier operator and source back.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr_, color.r, color.g, color.b, color.a);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

std::uint32_t ImageSurface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // Cairo may still hold pending drawing; the flush puts it into the raw data before it is read.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const auto value = *reinterpret_cast<const std::uint32_t*>(
        data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4);
    // ARGB32 keeps premultiplied colour in one native-endian 32-bit word, so alpha is the top
    // byte; a fully transparent pixel has no colour to recover and reads as 0.
    const std::uint32_t a = value >> 24;
    if (a == 0) return 0;
    auto channel = [&](int shift) {
        const std::uint32_t c = (value >> shift) & 0xFF;
        // Divides alpha out with rounding: a = 128 and a stored 64 give (16320 + 64) / 128 = 128.
        return ((c * 255 + a / 2) / a) & 0xFF;
    };
    return (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

std::expected<void, std::string> ImageSurface::write_png(const std::filesystem::path& file) const {
    cairo_surface_flush(surface_);
    const cairo_status_t status = cairo_surface_write_to_png(surface_, file.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        return std::unexpected(std::string("cannot write ") + file.string() + ": " +
                               cairo_status_to_string(status));
    }
    return {};
}

}  // namespace mirn::ui::draw
