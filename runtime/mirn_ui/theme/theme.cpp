/*
 * Builds colour themes in several ways: three fixed palettes chosen by name, and a user theme read
 * from a key=value file under the XDG config home and applied on top of one of them. It also makes
 * copies with a clamped scale or a motion setting, and derives badge colours from the palette.
 * Each with_ method returns a changed copy and leaves the original as it was.
 */
#include "mirn_ui/theme/theme.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

#include "xdg_paths/xdg_paths.hpp"

namespace mirn::ui::theme {
namespace {

using draw::Color;

// Trims spaces, tabs and carriage returns at both ends, so CRLF line endings read by getline are
// handled; an all-blank line gives an empty view.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::optional<Color> parse_hex(std::string_view text) {
    // Accepts '#' followed by exactly six hex digits: "#abc" fails on length, and "#12345G" fails
    // because parsing stops before the end.
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), value, 16);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return Color::rgb(value);
}

std::optional<double> parse_length(std::string_view text) {
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one decimal number from 0 to 64: "8px", "-1", "65", inf and nan are
    // all rejected.
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0.0 || value > 64.0) {
        return std::nullopt;
    }
    return value;
}

double clamp_scale(double scale) {
    // std::clamp would pass NaN through unchanged because every comparison with it is false, so
    // NaN is mapped to 1.0 first.
    if (std::isnan(scale)) return 1.0;
    return std::clamp(scale, Theme::kMinScale, Theme::kMaxScale);
}

}  // namespace

Theme Theme::dark() {
    Theme t;
    t.name = std::string(kDarkName);
    t.colors = Palette{
        .background = Color::rgb(0x16181D),
        .sidebar = Color::rgb(0x1C1F26),
        .card = Color::rgb(0x23262E),
        .card_border = Color::rgb(0x343843),
        .text = Color::rgb(0xE8EAED),
        .text_muted = Color::rgb(0xA3A9B4),
        .accent = Color::rgb(0x5B9CF6),
        .on_accent = Color::rgb(0x0B1526),
        .focus_ring = Color::rgb(0x8AB4FF),
        .hover = Color::rgb(0xFFFFFF, 0.06F),
        .track = Color::rgb(0x3A3F4B),
        .success = Color::rgb(0x4CB782),
        .warning = Color::rgb(0xE3A63B),
        .danger = Color::rgb(0xE5534B),
    };
    return t;
}

Theme Theme::light() {
    Theme t;
    t.name = std::string(kLightName);
    t.is_dark = false;
    t.colors = Palette{
        .background = Color::rgb(0xF4F5F7),
        .sidebar = Color::rgb(0xEBEDF0),
        .card = Color::rgb(0xFFFFFF),
        .card_border = Color::rgb(0xD7DAE0),
        .text = Color::rgb(0x1C1E22),
        .text_muted = Color::rgb(0x5A606B),
        .accent = Color::rgb(0x2F6FDB),
        .on_accent = Color::rgb(0xFFFFFF),
        .focus_ring = Color::rgb(0x1F5BC4),
        .hover = Color::rgb(0x000000, 0.05F),
        .track = Color::rgb(0xD9DCE2),
        .success = Color::rgb(0x1E8A4F),
        .warning = Color::rgb(0xB26B00),
        .danger = Color::rgb(0xC62F26),
    };
    return t;
}

Theme Theme::high_contrast() {
    Theme t;
    t.name = std::string(kHighContrastName);
    t.is_high_contrast = true;
    t.colors = Palette{
        .background = Color::rgb(0x000000),
        .sidebar = Color::rgb(0x000000),
        .card = Color::rgb(0x000000),
        .card_border = Color::rgb(0xFFFFFF),
        .text = Color::rgb(0xFFFFFF),
        .text_muted = Color::rgb(0xE6E6E6),
        .accent = Color::rgb(0xFFD400),
        .on_accent = Color::rgb(0x000000),
        .focus_ring = Color::rgb(0x00E5FF),
        .hover = Color::rgb(0xFFFFFF, 0.16F),
        .track = Color::rgb(0x808080),
        .success = Color::rgb(0x5CFF8A),
        .warning = Color::rgb(0xFFD400),
        .danger = Color::rgb(0xFF6B6B),
    };
    return t;
}

// Names must match exactly; an unknown name gives nullopt.
std::optional<Theme> Theme::named(std::string_view name) {
    if (name == kDarkName) return dark();
    if (name == kLightName) return light();
    if (name == kHighContrastName) return high_contrast();
    return std::nullopt;
}

Theme Theme::configured() {
    return configured_from(mirn::xdg::config_home() / "mirn" / "theme.conf");
}

// A missing or unreadable file makes the first getline fail, which yields the dark palette named
// as custom.
Theme Theme::configured_from(const std::filesystem::path& file) {
    Theme t = dark();
    std::ifstream in(file);
    std::string line;
    std::optional<Color> accent;
    std::optional<double> corner;
    std::optional<double> card;
    while (std::getline(in, line)) {
        std::string_view view = trim(line);
        // Blank lines, lines starting with '#', lines without '=' and unknown keys are all
        // skipped.
        if (view.empty() || view.front() == '#') continue;
        const auto eq = view.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(view.substr(0, eq));
        const std::string_view value = trim(view.substr(eq + 1));
        if (key == "base") {
            // base replaces the whole theme when its line is read, but accent and the radii are
            // applied after the loop, so they hold whatever the line order. For a repeated key,
            // the last line decides, and an unknown base name leaves the theme unchanged.
            if (auto base = named(value)) t = *base;
        } else if (key == "accent") {
            accent = parse_hex(value);
        } else if (key == "corner_radius") {
            corner = parse_length(value);
        } else if (key == "card_radius") {
            card = parse_length(value);
        }
    }
    if (accent) t.colors.accent = *accent;
    if (corner) t.corner_radius = *corner;
    if (card) t.card_radius = *card;
    // The name is custom even when the file supplied nothing.
    t.name = std::string(kCustomName);
    return t;
}

Theme Theme::with_ui_scale(double scale) const {
    Theme t = *this;
    t.ui_scale = clamp_scale(scale);
    return t;
}

Theme Theme::with_text_scale(double scale) const {
    Theme t = *this;
    t.text_scale = clamp_scale(scale);
    return t;
}

Theme Theme::with_reduced_motion(bool reduced) const {
    Theme t = *this;
    t.reduced_motion = reduced;
    return t;
}

// The base starts as text_muted before the switch, so neutral and any tone value outside the enum
// keep it. High contrast pairs the solid base with on_accent. Other themes pair the base at alpha
// 0.18 with the base mixed with the text colour at 0.25.
BadgeColors Theme::badge(std::uint8_t tone) const {
    Color base = colors.text_muted;
    switch (static_cast<BadgeTone>(tone)) {
        case BadgeTone::info:
            base = colors.accent;
            break;
        case BadgeTone::success:
            base = colors.success;
            break;
        case BadgeTone::warning:
            base = colors.warning;
            break;
        case BadgeTone::danger:
            base = colors.danger;
            break;
        case BadgeTone::neutral:
            break;
    }
    if (is_high_contrast) return {base, colors.on_accent};
    return {base.with_alpha(0.18F), base.mix(colors.text, 0.25F)};
}

}  // namespace mirn::ui::theme
