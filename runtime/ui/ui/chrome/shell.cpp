/*
 * Chooses the fill, text colour, scale and outlines of an item from its selected, hovered and
 * pressed state, pressed outranking selected and selected outranking hovered; high contrast then
 * turns any selected or pressed fill into solid accent with on-accent text.
 */
#include "ui/chrome/shell.hpp"

namespace mirn::ui::chrome::shell {

SelectionTier selection_tier(const theme::Theme& theme, bool selected, bool hovered, bool pressed) {
    const theme::Palette& c = theme.colors;
    SelectionTier tier;
    tier.text = c.text;
    // Scales the base alpha: an opaque accent at 0.22 gives alpha 0.22.
    auto brush = [&](draw::Color base, double strength) {
        tier.fill_strength = strength;
        tier.background = base.with_alpha(static_cast<float>(strength) * base.a);
    };
    if (pressed) {
        brush(c.accent, selected ? 0.34 : 0.24);
        // Reduced motion keeps the pressed item at full size.
        tier.scale = theme.reduced_motion ? 1.0 : 0.98;
        tier.edge_outline = true;
    } else if (selected) {
        brush(c.accent, hovered ? 0.28 : 0.22);
        tier.edge_outline = true;
        tier.inner_line = theme.is_high_contrast;
    } else if (hovered) {
        brush(c.hover, 1.0);
    } else {
        // A fully transparent accent.
        tier.background = c.accent.with_alpha(0.0F);
    }
    if (theme.is_high_contrast && (selected || pressed)) {
        tier.background = c.accent;
        tier.fill_strength = 1.0;
        tier.text = c.on_accent;
    }
    return tier;
}

}  // namespace mirn::ui::chrome::shell
