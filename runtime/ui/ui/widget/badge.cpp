/*
 * Implements a pill-shaped label. build_layout measures the label at the theme's text scale and
 * asks for exactly that size plus padding, and apply_layout records the placed rectangle. draw
 * fills a fully rounded pill and writes the label inside the padding. Colours come from the
 * theme's badge() for a tone code, or are derived from the given colour in colour form. dirty_
 * records that a redraw is due after a label or placement change.
 */
#include "ui/widget/badge.hpp"

#include "ui/draw/cairo_canvas.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::widget {

Badge::Badge(std::string label, std::uint8_t tone) : label_(std::move(label)), style_(tone) {}

std::unique_ptr<Badge> Badge::with_color(std::string label, draw::Color color) {
    // Built in tone form with tone 0 and then switched to the colour alternative, so the tone is
    // never used.
    auto badge = std::make_unique<Badge>(std::move(label), 0);
    badge->style_ = color;
    return badge;
}

void Badge::set_label(std::string label) {
    // An equal label does nothing; a new one marks a redraw.
    if (label == label_) return;
    label_ = std::move(label);
    dirty_ = true;
}

mirn::toolkit::LayoutNode Badge::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    // The scale is kept so that draw uses the same font size the layout measured with.
    text_scale_ = session->theme().text_scale;
    const text::TextStyle style{kTextSize * text_scale_, text::Weight::semibold};
    const text::TextMetrics m = session->text().measure(label_, style);
    label_width_ = m.width;
    layout::Style s;
    // A label measured at 30 by 16 asks for 46 by 20 (padding 8 on each side, 2 above and below).
    s.width = layout::Dimension::points(m.width + 2 * kPaddingX);
    s.height = layout::Dimension::points(m.height + 2 * kPaddingY);
    s.shrink = 0.0;
    s.align_self = layout::Align::center;
    node_ = session->add_node(s);
    session->register_widget(node_, *this);
    return node_;
}

void Badge::apply_layout(const mirn::toolkit::ComputedLayout& layout, mirn::toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(layout);
    if (session == nullptr) return;
    const mirn::toolkit::Rect rect = session->place(node_, origin);
    // A move or resize marks a redraw; an unchanged placement leaves the flag as it was.
    if (rect != rect_) dirty_ = true;
    rect_ = rect;
    pill_ = rect;
}

void Badge::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    if (cairo == nullptr || frame == nullptr) return;
    const theme::Theme& theme = frame->mirn_theme();
    theme::BadgeColors colors;
    if (const auto* tone = std::get_if<std::uint8_t>(&style_)) {
        colors = theme.badge(*tone);
    } else {
        const draw::Color c = std::get<draw::Color>(style_);
        // The pill's alpha is 0.2 times the colour's own alpha, so a colour with alpha 0.5 gives
        // 0.1. The text is the colour mixed with the theme's text colour at 0.2.
        colors = {c.with_alpha(0.2F * c.a), c.mix(theme.colors.text, 0.2F)};
    }
    const draw::Rect pill = to_draw(pill_);
    // A radius of half the height turns both ends into semicircles.
    cairo->fill_rounded_rect(pill, pill.height() / 2.0, colors.background);
    frame->text().draw(*cairo, label_, {pill.x0 + kPaddingX, pill.y0 + kPaddingY},
                       {kTextSize * text_scale_, text::Weight::semibold}, colors.text);
}

std::optional<mirn::toolkit::AccessibilityNode> Badge::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    node.role = mirn::toolkit::Role::Text;
    node.label = label_;
    node.bounds = rect_;
    return node;
}

// Layout counts as dirty only until the pill has been placed once.
bool Badge::is_layout_dirty() const { return never_laid_out(pill_); }

}  // namespace mirn::ui::widget
