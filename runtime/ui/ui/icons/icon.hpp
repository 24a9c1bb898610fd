#pragma once

#include <cstdint>

#include "ui/draw/cairo_canvas.hpp"
#include "ui/draw/color.hpp"
#include "ui/draw/geometry.hpp"

namespace mirn::ui::icons {

// Codes of the glyphs that rows of lists draw beside their text.
namespace glyph {
inline constexpr std::uint8_t kWifiSignal0 = 120;
inline constexpr std::uint8_t kWifiSignal1 = 121;
inline constexpr std::uint8_t kWifiSignal2 = 122;
inline constexpr std::uint8_t kWifiSignal3 = 123;
// A signal level outside 0 to 3.
inline constexpr std::uint8_t kWifiSignalUnknown = 124;
inline constexpr std::uint8_t kSecured = 125;
inline constexpr std::uint8_t kOpen = 126;
}  // namespace glyph

// An icon of the toolkit's set, chosen by its code. The glyphs are line drawings on a 24-unit
// grid, scaled to the box they are drawn in.
struct Icon {
    static constexpr std::uint8_t kNone = 255;
    static constexpr double kDefaultSize = 18.0;
    static constexpr double kDefaultStroke = 1.5;

    std::uint8_t code = kNone;

    // Whether the code has a glyph of its own (others draw a neutral placeholder).
    static bool known(std::uint8_t code);
    // Draws the glyph centred in `box`, as large as its shorter side; the stroke width is in
    // the canvas's units. Code kNone draws nothing.
    void draw(draw::CairoCanvas& canvas, draw::Rect box, draw::Color color,
              double stroke = kDefaultStroke) const;
};

}  // namespace mirn::ui::icons
