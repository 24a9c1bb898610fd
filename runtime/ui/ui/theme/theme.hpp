#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/drawing.hpp"
#include "ui/draw/color.hpp"

namespace mirn::ui::theme {

struct Palette {
    draw::Color background;   // window and content area
    draw::Color sidebar;      // navigation column
    draw::Color card;         // card surfaces
    draw::Color card_border;  // card and control outlines
    draw::Color text;
    draw::Color text_muted;  // descriptions, hints, headings of groups
    draw::Color accent;
    draw::Color on_accent;  // text drawn on the accent colour
    draw::Color focus_ring;
    draw::Color hover;  // pointer-over tint
    draw::Color track;  // empty part of bars and charts
    draw::Color success;
    draw::Color warning;
    draw::Color danger;
};

// Badge tone codes; any other byte draws as neutral.
enum class BadgeTone : std::uint8_t { neutral = 0, info = 1, success = 2, warning = 3, danger = 4 };

struct BadgeColors {
    draw::Color background;
    draw::Color text;
};

// Colours, metrics and preferences every widget draws with. A plain value: copy freely.
struct Theme : mirn::toolkit::Theme {
    static constexpr std::string_view kDarkName = "Dark";
    static constexpr std::string_view kLightName = "Light";
    static constexpr std::string_view kHighContrastName = "High Contrast";
    static constexpr std::string_view kCustomName = "Custom";
    static constexpr std::size_t kMaxNameLength = 64;
    static constexpr double kMinScale = 0.5;
    static constexpr double kMaxScale = 3.0;

    std::string name;
    bool is_dark = true;
    bool is_high_contrast = false;
    double ui_scale = 1.0;
    double text_scale = 1.0;
    bool reduced_motion = false;
    double corner_radius = 8.0;
    double card_radius = 12.0;
    Palette colors{};

    static Theme dark();
    static Theme light();
    static Theme high_contrast();
    // The names of the built-in themes in the order the appearance settings list them.
    static std::span<const std::string_view> names();
    // A built-in theme by name ("High Contrast" too); none for a name the toolkit does not know.
    static std::optional<Theme> named(std::string_view name);
    // The person's custom theme from $XDG_CONFIG_HOME/mirn/theme.conf (dark when absent).
    static Theme configured();
    // The same from a given file: lines "key = value" with the keys base (a built-in name),
    // accent (#rrggbb), corner_radius, card_radius and name (shown for it). Unknown keys and bad
    // values are skipped.
    static Theme configured_from(const std::filesystem::path& file);

    // Scales are clamped to [kMinScale, kMaxScale]; a value that is not a number keeps 1.0.
    Theme with_ui_scale(double scale) const;
    Theme with_text_scale(double scale) const;
    Theme with_reduced_motion(bool reduced) const;

    BadgeColors badge(std::uint8_t tone) const;
    double text_size(double base) const { return base * text_scale; }
};

}  // namespace mirn::ui::theme
