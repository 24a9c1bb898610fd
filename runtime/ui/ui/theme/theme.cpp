/*
 * Builds the Theme values that widgets draw with. A table of named colour schemes is expanded into
 * full palettes, and one high-contrast palette is written out by hand. A small key = value file
 * can pick a base scheme and override its accent, corner radii and shown name. named() searches
 * the scheme table first and then checks the high-contrast name. configured_from() starts from
 * dark() and reads the file in order, but applies the accent and radius overrides only after the
 * whole file is read. The with_* methods return changed copies, and badge() derives a tone's pill
 * colours from the palette.
 */
#include "ui/theme/theme.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <sstream>

#include "atomic_file/safe_read.hpp"
#include "xdg/xdg_paths.hpp"

namespace mirn::ui::theme {
namespace {

using draw::Color;

// Strips spaces, tabs and carriage returns from both ends, so CRLF line endings and indented lines
// parse like plain ones; a string of only those characters yields an empty view.
std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The text must be exactly '#' plus six characters, and from_chars must then consume all six as
// base-16 digits: "#5B9CF6" gives 0x5B9CF6 for Color::rgb, while "#12345g" stops early and fails
// the end check.
std::optional<Color> parse_hex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), value, 16);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return Color::rgb(value);
}

// The whole text must parse, so "8px" is rejected; "inf" and "nan" parse but fail isfinite. Only
// values from 0 to 64 inclusive pass: "10.5" gives 10.5, while "-1" and "65" give none.
std::optional<double> parse_length(std::string_view text) {
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0.0 || value > 64.0) {
        return std::nullopt;
    }
    return value;
}

// NaN maps to 1.0 because std::clamp compares NaN false both ways and would pass it through
// unchanged; everything else is bounded, so 10.0 becomes 3.0, 0.1 becomes 0.5 and infinities land
// on a bound.
double clamp_scale(double scale) {
    if (std::isnan(scale)) return 1.0;
    return std::clamp(scale, Theme::kMinScale, Theme::kMaxScale);
}

// A theme's own colours; the rest of its palette is derived from them.
struct Scheme {
    std::string_view name;
    bool dark;
    // Packed 0xRRGGBB values handed to Color::rgb; in from_scheme, border doubles as the track
    // colour, and accent and text are mixed together for the focus ring.
    std::uint32_t background, sidebar, card, border, text, muted, accent, on_accent;
    std::uint32_t success, warning, danger;
};

// The named themes, in the order the appearance settings list them.
constexpr std::array kSchemes = {
    Scheme{"Dark", true, 0x16181D, 0x1C1F26, 0x23262E, 0x343843, 0xE8EAED, 0xA3A9B4, 0x5B9CF6,
           0x0B1526, 0x4CB782, 0xE3A63B, 0xE5534B},
    Scheme{"Light", false, 0xF4F5F7, 0xEBEDF0, 0xFFFFFF, 0xD7DAE0, 0x1C1E22, 0x5A606B, 0x2F6FDB,
           0xFFFFFF, 0x1E8A4F, 0xB26B00, 0xC62F26},
    Scheme{"Mirn Blue", true, 0x0F1B2D, 0x13233A, 0x1A2D47, 0x2A4266, 0xE6EEF8, 0x9FB3CC, 0x4DA3FF,
           0x06121F, 0x4CC38A, 0xF0B44C, 0xFF6B6B},
    Scheme{"Catppuccin Mocha", true, 0x1E1E2E, 0x181825, 0x313244, 0x45475A, 0xCDD6F4, 0xA6ADC8,
           0x89B4FA, 0x11111B, 0xA6E3A1, 0xF9E2AF, 0xF38BA8},
    Scheme{"Catppuccin Latte", false, 0xEFF1F5, 0xE6E9EF, 0xFAFBFC, 0xCCD0DA, 0x4C4F69, 0x6C6F85,
           0x1E66F5, 0xFFFFFF, 0x40A02B, 0xDF8E1D, 0xD20F39},
    Scheme{"Dracula", true, 0x282A36, 0x21222C, 0x343746, 0x44475A, 0xF8F8F2, 0xB0B4CC, 0xBD93F9,
           0x21222C, 0x50FA7B, 0xF1FA8C, 0xFF5555},
    Scheme{"Nord", true, 0x2E3440, 0x292E39, 0x3B4252, 0x4C566A, 0xECEFF4, 0xAEB6C4, 0x88C0D0,
           0x2E3440, 0xA3BE8C, 0xEBCB8B, 0xBF616A},
    Scheme{"Gruvbox", true, 0x282828, 0x1D2021, 0x3C3836, 0x504945, 0xEBDBB2, 0xBDAE93, 0x83A598,
           0x1D2021, 0xB8BB26, 0xFABD2F, 0xFB4934},
    Scheme{"Gruvbox Light", false, 0xFBF1C7, 0xF2E5BC, 0xF9F5D7, 0xD5C4A1, 0x3C3836, 0x665C54,
           0x076678, 0xFBF1C7, 0x79740E, 0xB57614, 0x9D0006},
    Scheme{"Solarized", true, 0x002B36, 0x00252F, 0x073642, 0x586E75, 0xEEE8D5, 0x93A1A1, 0x268BD2,
           0xFDF6E3, 0x859900, 0xB58900, 0xDC322F},
    Scheme{"OLED", true, 0x000000, 0x000000, 0x0D0D0D, 0x262626, 0xF2F2F2, 0xA6A6A6, 0x5B9CF6,
           0x000000, 0x4CB782, 0xE3A63B, 0xE5534B},
    Scheme{"Beige", false, 0xF5EFE3, 0xEDE4D3, 0xFBF8F1, 0xDCCFB8, 0x3B3226, 0x6E604D, 0x9C6B30,
           0xFFFFFF, 0x5F7F3A, 0xB07A1E, 0xB23A2E},
};

// Most palette entries copy a scheme colour. The focus ring is the accent mixed with the text
// colour at 0.3, and hover is translucent white on dark schemes and translucent black on light
// ones. Radii, scales and reduced motion keep Theme's member defaults, and is_high_contrast stays
// false.
Theme from_scheme(const Scheme& s) {
    Theme t;
    t.name = std::string(s.name);
    t.is_dark = s.dark;
    const Color text = Color::rgb(s.text);
    const Color accent = Color::rgb(s.accent);
    t.colors = Palette{
        .background = Color::rgb(s.background),
        .sidebar = Color::rgb(s.sidebar),
        .card = Color::rgb(s.card),
        .card_border = Color::rgb(s.border),
        .text = text,
        .text_muted = Color::rgb(s.muted),
        .accent = accent,
        .on_accent = Color::rgb(s.on_accent),
        .focus_ring = accent.mix(text, 0.3F),
        .hover = s.dark ? Color::rgb(0xFFFFFF, 0.06F) : Color::rgb(0x000000, 0.05F),
        .track = Color::rgb(s.border),
        .success = Color::rgb(s.success),
        .warning = Color::rgb(s.warning),
        .danger = Color::rgb(s.danger),
    };
    return t;
}

}  // namespace

// Built once at compile time from kSchemes, so the list follows the table's order and leaves out
// the high-contrast name, which named() still accepts. The span points into a static array and
// stays valid for the whole program.
std::span<const std::string_view> Theme::names() {
    static constexpr auto kNames = [] {
        std::array<std::string_view, kSchemes.size()> names{};
        for (std::size_t i = 0; i < kSchemes.size(); ++i) names[i] = kSchemes[i].name;
        return names;
    }();
    return kNames;
}

// Indices 0 and 1 of kSchemes; the table has to keep its first two entries in place for dark() and
// light() to keep returning them.
Theme Theme::dark() { return from_scheme(kSchemes[0]); }

Theme Theme::light() { return from_scheme(kSchemes[1]); }

// Written out by hand rather than built from a scheme. is_dark keeps its default of true, and
// is_high_contrast makes badge() draw solid pills.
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

// Matching is exact and case-sensitive, against the scheme table first: "dark" gives none, while
// "Dark" gives the first scheme.
std::optional<Theme> Theme::named(std::string_view name) {
    for (const Scheme& s : kSchemes) {
        if (s.name == name) return from_scheme(s);
    }
    if (name == kHighContrastName) return high_contrast();
    return std::nullopt;
}

// Joins the XDG config directory with mirn/theme.conf; all parsing and fallbacks live in
// configured_from.
Theme Theme::configured() {
    return configured_from(mirn::xdg::config_home() / "mirn" / "theme.conf");
}

Theme Theme::configured_from(const std::filesystem::path& file) {
    // A missing, unreadable or empty file, or one with no valid base line, leaves the Dark scheme
    // in place.
    Theme t = dark();
    // Never waits on a FIFO or reads a device at the file's place; such a file is no theme.
    constexpr std::size_t kThemeSizeLimit = 64 * 1024;
    auto text = mirn::atomic_file::read_document(file, {.size_limit = kThemeSizeLimit});
    // When the read result or its inner value is absent, the stream is empty and the loop below
    // never runs.
    std::istringstream in(text && *text ? std::move(**text) : std::string());
    std::string line;
    std::optional<Color> accent;
    std::optional<double> corner;
    std::optional<double> card;
    // The shown name is "Custom" unless a name line replaces it, even when a base line picks a
    // built-in theme.
    std::string shown_name(kCustomName);
    while (std::getline(in, line)) {
        std::string_view view = trim(line);
        // Only a '#' at the start of the trimmed line marks a comment, so "accent = #112233" still
        // reaches the value parser.
        if (view.empty() || view.front() == '#') continue;
        // Splits at the first '=', so a value may itself contain '='; "name = A=B" shows "A=B".
        const auto eq = view.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(view.substr(0, eq));
        const std::string_view value = trim(view.substr(eq + 1));
        if (key == "base") {
            // An unknown base name is ignored and keeps the theme chosen so far. A known one
            // replaces the whole theme, including any earlier base, but leaves the overrides
            // gathered in accent, corner and card untouched.
            if (auto base = named(value)) t = *base;
        } else if (key == "accent") {
            accent = parse_hex(value);
        } else if (key == "corner_radius") {
            corner = parse_length(value);
        } else if (key == "card_radius") {
            card = parse_length(value);
        } else if (key == "name" && !value.empty() && value.size() <= kMaxNameLength) {
            shown_name = std::string(value);
        }
    }
    // The overrides are applied after the loop, so they survive a base line that comes later in
    // the file.
    if (accent) t.colors.accent = *accent;
    if (corner) t.corner_radius = *corner;
    if (card) t.card_radius = *card;
    t.name = std::move(shown_name);
    return t;
}

// Copies the whole theme and changes only the scale; 4.0 is stored as 3.0.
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

// A code outside BadgeTone's values matches no case and keeps the muted text colour, the same as
// neutral. In high contrast the pill is the solid tone colour with on_accent text. Otherwise the
// pill is the tone colour at alpha 0.18, and the text is the tone colour mixed with the theme's
// text colour at 0.25.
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
