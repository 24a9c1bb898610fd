/*
 * A plain RGBA value in floats that converts to and from the toolkit's colour, builds from a
 * packed integer and blends linearly; every operation is constexpr and returns a new value.
 */
#pragma once

#include <cstdint>

#include "toolkit/drawing.hpp"

namespace mirn::ui::draw {

// The toolkit's 16-byte colour value: straight (not premultiplied) RGBA, each 0..1.
struct Color {
    float r = 0.0F;
    float g = 0.0F;
    float b = 0.0F;
    float a = 1.0F;

    // Each of the low three bytes is scaled by 1/255, red highest: a low byte of 0x80 gives b =
    // 128/255, about 0.502. Bits above the low 24 are dropped, and alpha comes only from the
    // argument.
    static constexpr Color rgb(std::uint32_t hex, float alpha = 1.0F) {
        return {static_cast<float>((hex >> 16) & 0xFF) / 255.0F,
                static_cast<float>((hex >> 8) & 0xFF) / 255.0F,
                static_cast<float>(hex & 0xFF) / 255.0F, alpha};
    }
    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    // Linear mix towards `other`: 0 keeps this colour, 1 gives `other`.
    constexpr Color mix(Color other, float t) const {
        return {r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t,
                a + (other.a - a) * t};
    }
    constexpr bool operator==(const Color&) const = default;

    static constexpr Color from(mirn::toolkit::Color c) {
        return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                static_cast<float>(c.a)};
    }
    constexpr mirn::toolkit::Color to_toolkit() const { return {r, g, b, a}; }
};
static_assert(sizeof(Color) == 16);

}  // namespace mirn::ui::draw
