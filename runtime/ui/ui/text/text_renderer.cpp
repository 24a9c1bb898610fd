#include "ui/text/text_renderer.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cmath>
#include <cstring>

#include "ui/text/shortened.hpp"

namespace mirn::ui::text {
namespace {

constexpr std::size_t kCacheLimit = 4096;

// The most code points laid out from one text; a longer one is laid out shortened, with an
// ellipsis. Far more than any window shows, and few enough that laying out what a person pasted
// or a caller sent stays within a frame's budget. Wrapping is the costly shape: breaking one
// unbroken run into lines grows with the square of its length, so a wrapped text gets the
// smaller bound (about 2.5 ms for 1,000 code points, against 40 ms for 4,096). The bounds also
// bound the cache: a key holds at most that much text.
constexpr std::size_t kMostLaidOutOnOneLine = 4096;
constexpr std::size_t kMostLaidOutWrapped = 1024;

// `text`, or its shortened form kept in `storage`.
std::string_view laid_out(std::string_view text, std::optional<double> max_width,
                          std::string& storage) {
    const std::size_t limit = max_width ? kMostLaidOutWrapped : kMostLaidOutOnOneLine;
    if (text.size() <= limit) return text;  // no more bytes, so no more code points
    storage = shortened(text, limit);
    return storage;
}

PangoWeight pango_weight(Weight w) {
    switch (w) {
        case Weight::semibold:
            return PANGO_WEIGHT_SEMIBOLD;
        case Weight::bold:
            return PANGO_WEIGHT_BOLD;
        case Weight::normal:
            break;
    }
    return PANGO_WEIGHT_NORMAL;
}

// The raw bytes of the size, weight and width, then the text: cheap to build, exact to compare.
std::string cache_key(std::string_view text, TextStyle style, std::optional<double> max_width) {
    const double width = max_width ? *max_width : -1.0;
    const auto weight = static_cast<char>(style.weight);
    std::string key(sizeof style.size + sizeof width + 1 + text.size(), '\0');
    char* out = key.data();
    std::memcpy(out, &style.size, sizeof style.size);
    out += sizeof style.size;
    std::memcpy(out, &width, sizeof width);
    out += sizeof width;
    *out++ = weight;
    std::memcpy(out, text.data(), text.size());
    return key;
}

// Asking a fontconfig font map for its configuration waits until Pango's loading thread has
// read it.
void wait_for_fonts(PangoFontMap* map) {
    if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(map));
}

}  // namespace

void start_font_system() { pango_cairo_font_map_get_default(); }

void finish_font_system() { wait_for_fonts(pango_cairo_font_map_get_default()); }

TextRenderer::TextRenderer(std::string family)
    : family_(std::move(family)),
      context_(pango_font_map_create_context(pango_cairo_font_map_get_default())),
      layout_(nullptr) {
    wait_for_fonts(pango_context_get_font_map(context_));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
    layout_ = pango_layout_new(context_);
    pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
}

TextRenderer::~TextRenderer() {
    g_object_unref(layout_);
    g_object_unref(context_);
}

void TextRenderer::prepare(std::string_view text, TextStyle style,
                           std::optional<double> max_width) const {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family_.c_str());
    pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
    pango_font_description_set_weight(font, pango_weight(style.weight));
    pango_layout_set_font_description(layout_, font);
    pango_font_description_free(font);

    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_line_height_new_absolute(static_cast<int>(
                                      std::lround(line_height(style.size) * PANGO_SCALE))));
    pango_layout_set_attributes(layout_, attrs);
    pango_attr_list_unref(attrs);

    pango_layout_set_width(
        layout_, max_width ? static_cast<int>(std::max(0.0, *max_width) * PANGO_SCALE) : -1);
    pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
}

TextMetrics TextRenderer::measure(std::string_view whole, TextStyle style,
                                  std::optional<double> max_width) const {
    std::string storage;
    const std::string_view text = laid_out(whole, max_width, storage);
    std::string key = cache_key(text, style, max_width);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;

    prepare(text, style, max_width);
    PangoRectangle logical{};
    pango_layout_get_extents(layout_, nullptr, &logical);
    TextMetrics metrics;
    metrics.lines = text.empty() ? 1 : pango_layout_get_line_count(layout_);
    metrics.width = text.empty() ? 0.0 : static_cast<double>(logical.width) / PANGO_SCALE;
    metrics.height = metrics.lines * line_height(style.size);

    if (cache_.size() >= kCacheLimit) cache_.clear();
    cache_.emplace(std::move(key), metrics);
    return metrics;
}

void TextRenderer::draw(draw::CairoCanvas& canvas, std::string_view whole, draw::Point top_left,
                        TextStyle style, draw::Color color, std::optional<double> max_width) const {
    std::string storage;
    const std::string_view text = laid_out(whole, max_width, storage);
    if (text.empty()) return;
    prepare(text, style, max_width);
    show(canvas, top_left, color);
}

void TextRenderer::draw_line(draw::CairoCanvas& canvas, std::string_view whole,
                             draw::Point top_left, TextStyle style, draw::Color color,
                             double width) const {
    std::string storage;
    const std::string_view text = laid_out(whole, std::nullopt, storage);
    if (text.empty()) return;
    prepare(text, style, width);
    pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
    show(canvas, top_left, color);
}

void TextRenderer::show(draw::CairoCanvas& canvas, draw::Point top_left, draw::Color color) const {
    cairo_t* cr = canvas.native();
    cairo_save(cr);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_move_to(cr, top_left.x, top_left.y);
    pango_cairo_show_layout(cr, layout_);
    cairo_restore(cr);
}

}  // namespace mirn::ui::text
