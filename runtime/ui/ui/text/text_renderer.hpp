#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ui/draw/cairo_canvas.hpp"
#include "ui/draw/color.hpp"
#include "ui/draw/geometry.hpp"

using PangoContext = struct _PangoContext;
using PangoLayout = struct _PangoLayout;

namespace mirn::ui::text {

enum class Weight { normal, semibold, bold };

struct TextStyle {
    double size = 13.0;  // absolute: a 13-point text is 13 logical units
    Weight weight = Weight::normal;
};

struct TextMetrics {
    double width = 0.0;
    double height = 0.0;  // lines x line height
    int lines = 0;
    bool operator==(const TextMetrics&) const = default;
};

// Starts reading the font configuration of the calling thread's font map; Pango reads it on a
// thread of its own, so it overlaps what the caller does before the first renderer is made.
// Call on the UI thread, early, and only once the environment is final: that thread reads it,
// and setenv may free the table under it.
void start_font_system();

// Starts the font system when it has not started, and waits until its thread has read the font
// configuration. That thread reads the environment: a caller that changes the environment
// (setenv is not safe while another thread reads it) calls this first. UI thread only.
void finish_font_system();

// Shapes, measures and draws text with Pango. Metrics are unhinted, so they do not depend on the
// scale factor of the target. Construction waits until the font configuration is loaded, so once
// a renderer exists no loading thread reads the environment. UI thread only.
class TextRenderer {
  public:
    static constexpr double kLineHeightFactor = 1.25;
    static constexpr std::string_view kDefaultFamily = "DejaVu Sans";

    explicit TextRenderer(std::string family = std::string(kDefaultFamily));
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    static double line_height(double size) { return size * kLineHeightFactor; }

    // Lays the text out in lines no wider than max_width (none: one line per paragraph). A text
    // of more than 4,096 code points (1,024 when wrapped) is laid out shortened to that many,
    // ending in an ellipsis.
    TextMetrics measure(std::string_view text, TextStyle style,
                        std::optional<double> max_width = std::nullopt) const;
    // Draws the text with its first line's box at `top_left`.
    void draw(draw::CairoCanvas& canvas, std::string_view text, draw::Point top_left,
              TextStyle style, draw::Color color,
              std::optional<double> max_width = std::nullopt) const;
    // Draws the text on one line no wider than `width`, cut with an ellipsis where it is wider.
    void draw_line(draw::CairoCanvas& canvas, std::string_view text, draw::Point top_left,
                   TextStyle style, draw::Color color, double width) const;

    const std::string& family() const { return family_; }

  private:
    void prepare(std::string_view text, TextStyle style, std::optional<double> max_width) const;
    // Draws the prepared layout.
    void show(draw::CairoCanvas& canvas, draw::Point top_left, draw::Color color) const;

    std::string family_;
    PangoContext* context_;
    PangoLayout* layout_;
    mutable std::unordered_map<std::string, TextMetrics> cache_;
};

}  // namespace mirn::ui::text
