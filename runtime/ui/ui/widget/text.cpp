/*
 * Lays out and draws a text whose size is scaled by the theme. build_layout registers a leaf whose
 * measure step asks the session's renderer, wrapping to the known or available width when wrapping
 * is on. apply_layout stores the placed rectangle. draw picks a colour from the tone or an
 * explicit colour, and a one-line text that does not fit is drawn cut to the width. set_text marks
 * the text for redraw and relayout, and mark_drawn clears both.
 */
#include "ui/widget/text.hpp"

#include "ui/draw/cairo_canvas.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::widget {

Text::Text(std::string text) : text_(std::move(text)) {
    // A one-line text in a row narrower than it gives way to the row's other children (a name
    // a device or a service gave beside buttons) and is drawn cut with an ellipsis.
    style_.shrink = 1.0;
    style_.min_width = layout::Dimension::points(0);
}

Text& Text::with_size(double size) {
    size_ = size;
    return *this;
}

Text& Text::wrapping() {
    wrap_ = true;
    return *this;
}

Text& Text::with_id(std::string id) {
    id_ = std::move(id);
    return *this;
}

Text& Text::with_weight(text::Weight weight) {
    weight_ = weight;
    return *this;
}

Text& Text::with_tone(Tone tone) {
    tone_ = tone;
    return *this;
}

Text& Text::with_color(draw::Color color) {
    color_ = color;
    return *this;
}

void Text::set_text(std::string text) {
    // An equal text changes nothing, so repeating the same text causes no layout.
    if (text == text_) return;
    text_ = std::move(text);
    redraw_ = true;
    relayout_ = true;
}

std::optional<std::string_view> Text::id() const {
    if (!id_) return std::nullopt;
    return std::string_view(*id_);
}

text::TextStyle Text::text_style(double text_scale) const {
    // Example: size 14 at a scale of 1.25 measures and draws at 17.5.
    return {.size = size_ * text_scale, .weight = weight_};
}

mirn::toolkit::LayoutNode Text::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    const text::TextRenderer& renderer = session->text();
    // The scale is stored so that draw and measure use the one this layout measured with.
    text_scale_ = session->theme().text_scale;
    const text::TextStyle style = text_style(text_scale_);
    // The closure reads text_ when the layout runs it, not when the node is added, and it keeps a
    // reference to the session's renderer. A side the layout already knows wins over the measured
    // one.
    node_ = session->add_leaf(style_, [this, &renderer, style](layout::KnownSize known,
                                                               layout::AvailableSpace available) {
        std::optional<double> width_limit;
        if (wrap_) width_limit = known.width ? known.width : available.width;
        const text::TextMetrics m = renderer.measure(text_, style, width_limit);
        return layout::Size{known.width.value_or(m.width), known.height.value_or(m.height)};
    });
    session->register_widget(node_, *this);
    return node_;
}

mirn::toolkit::Size Text::measure(mirn::toolkit::Size available) const {
    // Outside a layout pass there is no renderer to ask; this answers the line box only.
    const double line = text::TextRenderer::line_height(size_ * text_scale_);
    return {available.width, line};
}

void Text::apply_layout(const mirn::toolkit::ComputedLayout& layout, mirn::toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(layout);
    if (session == nullptr) return;
    const mirn::toolkit::Rect rect = session->place(node_, origin);
    // A moved or resized rectangle needs a redraw.
    if (rect != rect_) redraw_ = true;
    rect_ = rect;
}

void Text::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    if (cairo == nullptr || frame == nullptr) return;
    const theme::Palette& colors = frame->mirn_theme().colors;
    draw::Color color = colors.text;
    // An explicit colour wins over the tone; the tone picks between the theme's text, muted and
    // accent colours.
    if (tone_ == Tone::muted) color = colors.text_muted;
    if (tone_ == Tone::accent) color = colors.accent;
    if (color_) color = *color_;
    const text::TextStyle style = text_style(text_scale_);
    if (wrap_) {
        frame->text().draw(*cairo, text_, {rect_.x0, rect_.y0}, style, color, rect_.width());
        return;
    }
    // Half a unit of slack: a layout's rounding must not cut a text that fits.
    const bool cut = frame->text().measure(text_, style).width > rect_.width() + 0.5;
    if (cut) {
        frame->text().draw_line(*cairo, text_, {rect_.x0, rect_.y0}, style, color, rect_.width());
    } else {
        frame->text().draw(*cairo, text_, {rect_.x0, rect_.y0}, style, color);
    }
}

Text& Text::brought_into_view() {
    reveal_ = true;
    return *this;
}

Text& Text::as_heading(int level) {
    heading_level_ = level;
    return *this;
}

std::optional<mirn::toolkit::AccessibilityNode> Text::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    // Any level above 0 makes a heading; 0 or below reads as plain text.
    node.role = heading_level_ > 0 ? mirn::toolkit::Role::Heading : mirn::toolkit::Role::Text;
    node.label = text_;
    node.id = id_;
    node.bounds = rect_;
    return node;
}

// relayout_ is cleared by mark_drawn, not by apply_layout, so a changed text stays layout-dirty
// until its frame has been drawn.
bool Text::is_layout_dirty() const { return relayout_ || never_laid_out(rect_); }

void Text::mark_drawn() {
    redraw_ = false;
    relayout_ = false;
}

void Text::draw_with_presence(mirn::toolkit::Canvas& canvas,
                              const mirn::toolkit::DrawContext& context,
                              const mirn::toolkit::PresenceContext& presence) {
    // Culled text is skipped whole; otherwise it draws as draw does.
    if (!culled(rect_, presence)) draw(canvas, context);
}

}  // namespace mirn::ui::widget
