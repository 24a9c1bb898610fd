#pragma once

#include "ui/draw/color.hpp"
#include "ui/theme/theme.hpp"

namespace mirn::ui::chrome::shell {

// How a navigation row looks in one interaction state.
struct SelectionTier {
    draw::Color background;  // brush, already carrying its fill strength as alpha
    double fill_strength = 0.0;
    double scale = 1.0;  // the background is drawn scaled about its centre
    bool edge_outline = false;
    bool inner_line = false;
    draw::Color text;
};

SelectionTier selection_tier(const theme::Theme& theme, bool selected, bool hovered, bool pressed);

}  // namespace mirn::ui::chrome::shell
