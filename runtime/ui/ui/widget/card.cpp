/*
 * Implements a framed widget with an optional title text, an optional header widget and an
 * optional body, all owned by the card. build_layout makes a padded column frame whose first row,
 * when there is a title or a header, holds a growing title leaf measured by the session's text
 * renderer followed by the header node; the body's node comes next. apply_layout places the frame,
 * finds that row as the frame's first child, and places the title and header from its corner and
 * the body from the card's corner. Drawing paints the rounded fill, the outline and the title at
 * the rectangle and text scale kept by the layout passes, so it relies on layout having run first.
 * Events, child walks and dirty flags go to the header first, then to the body.
 */
#include "ui/widget/card.hpp"

#include "ui/draw/cairo_canvas.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/surface/edge_outline.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::widget {
namespace {

// The font size follows the theme's text scale: a scale of 1.2 gives 15 × 1.2 = 18. Both the
// measuring leaf and draw_frame use this style, so the measured box fits the drawn text.
text::TextStyle title_style(double text_scale) {
    return {Card::kTitleSize * text_scale, text::Weight::semibold};
}

}  // namespace

Card::Card(std::unique_ptr<mirn::toolkit::Widget> body) : body_(std::move(body)) {}

Card::Card(std::string title, std::unique_ptr<mirn::toolkit::Widget> header,
           std::unique_ptr<mirn::toolkit::Widget> body)
    : title_(std::move(title)), header_(std::move(header)), body_(std::move(body)) {}

// Each child that exists is synced, header before body.
void Card::sync(mirn::toolkit::SyncContext& context) {
    if (header_) header_->sync(context);
    if (body_) body_->sync(context);
}

// Both results are computed before the ||, so the body's update still runs when the header's
// already returned true.
bool Card::update() {
    const bool header = header_ && header_->update();
    const bool body = body_ && body_->update();
    return header || body;
}

// Returns an empty node without a session. text_scale_ is stored here because draw_frame has no
// session to read the theme from.
mirn::toolkit::LayoutNode Card::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    text_scale_ = session->theme().text_scale;
    std::vector<mirn::toolkit::LayoutNode> rows;
    // Reset on every pass so that apply_layout places a title only when this pass made a heading
    // row.
    title_node_ = {};
    // A header without a title still gets the title leaf: it measures the empty string, and its
    // grow of 1.0 takes the row's free width ahead of the header.
    if (!title_.empty() || header_) {
        std::vector<mirn::toolkit::LayoutNode> heading;
        layout::Style title_box;
        title_box.grow = 1.0;
        const text::TextRenderer& renderer = session->text();
        const text::TextStyle style = title_style(text_scale_);
        title_node_ = session->add_leaf(
            title_box, [this, &renderer, style](layout::KnownSize known, layout::AvailableSpace) {
                const text::TextMetrics m = renderer.measure(title_, style);
                return layout::Size{known.width.value_or(m.width), known.height.value_or(m.height)};
            });
        heading.push_back(title_node_);
        if (header_) heading.push_back(header_->build_layout(context));
        layout::Style heading_row;
        heading_row.direction = layout::Direction::row;
        heading_row.gap = kSpacing;
        heading_row.align_items = layout::Align::center;
        rows.push_back(session->add_node(heading_row, heading));
    }
    // The body sits below the heading row, with kSpacing between them from the frame's gap.
    if (body_) rows.push_back(body_->build_layout(context));
    layout::Style frame;
    frame.direction = layout::Direction::column;
    frame.padding = layout::Edges::all(kPadding);
    frame.gap = kSpacing;
    // With a shrink of 0 a tight parent cannot squeeze the card below its content.
    frame.shrink = 0.0;
    node_ = session->add_node(frame, rows);
    session->register_widget(node_, *this);
    return node_;
}

// A rough size without the layout engine: the full available width, and 2 × 16 = 32 of padding
// plus, when there is a title, one line of kTitleSize text and 12 of spacing. It leaves out the
// header, the body and the text scale.
mirn::toolkit::Size Card::measure(mirn::toolkit::Size available) const {
    const double title =
        title_.empty() ? 0.0 : text::TextRenderer::line_height(kTitleSize) + kSpacing;
    return {available.width, 2 * kPadding + title};
}

void Card::apply_layout(const mirn::toolkit::ComputedLayout& layout, mirn::toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(layout);
    if (session == nullptr) return;
    rect_ = session->place(node_, origin);
    // Later placements take the card's top-left corner as their origin.
    const mirn::toolkit::Point inner{rect_.x0, rect_.y0};
    if (title_node_.is_valid()) {
        // The title and header sit in a row node of their own.
        const auto& tree = session->tree();
        // A valid title_node_ means the heading row was the first node pushed into rows, so the
        // frame's first child is that row.
        const auto row_children = tree.children(node_.index);
        const mirn::toolkit::Rect heading = session->place({row_children.front()}, inner);
        title_rect_ = session->place(title_node_, {heading.x0, heading.y0});
        // Title and header both start from the row's corner, and the row's own layout puts each at
        // its offset within it.
        if (header_) header_->apply_layout(layout, {heading.x0, heading.y0});
    }
    // The body is placed from the card's corner, not from the heading row.
    if (body_) body_->apply_layout(layout, inner);
}

void Card::draw_frame(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    // Nothing is drawn unless the canvas is backed by Cairo and a frame context is present.
    if (cairo == nullptr || frame == nullptr) return;
    const theme::Theme& theme = frame->mirn_theme();
    const draw::Rect box = to_draw(rect_);
    cairo->fill_rounded_rect(box, theme.card_radius, theme.colors.card);
    cairo->stroke_path(surface::edge_outline(box, theme.card_radius), 1.0,
                       theme.colors.card_border);
    // A header-only card draws no text even though its empty title leaf was laid out.
    if (!title_.empty()) {
        frame->text().draw(*cairo, title_, {title_rect_.x0, title_rect_.y0},
                           title_style(text_scale_), theme.colors.text);
    }
}

void Card::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    // An empty presence has no visible area, so culled() is false and the whole card draws.
    draw_with_presence(canvas, context, {});
}

void Card::draw_with_presence(mirn::toolkit::Canvas& canvas,
                              const mirn::toolkit::DrawContext& context,
                              const mirn::toolkit::PresenceContext& presence) {
    // A culled card skips its frame and both children.
    if (culled(rect_, presence)) return;
    draw_frame(canvas, context);
    if (header_) header_->draw_with_presence(canvas, context, presence);
    if (body_) body_->draw_with_presence(canvas, context, presence);
}

mirn::toolkit::EventFlow Card::handle_event(const mirn::toolkit::Event& event,
                                            mirn::toolkit::EventContext& context) {
    // The header sees each event first; the body gets it only when the header did not consume it,
    // and Ignored is returned when there is no body.
    if (header_ && header_->handle_event(event, context) == mirn::toolkit::EventFlow::Consumed) {
        return mirn::toolkit::EventFlow::Consumed;
    }
    return body_ ? body_->handle_event(event, context) : mirn::toolkit::EventFlow::Ignored;
}

void Card::children(mirn::toolkit::ChildVisitor visit) const {
    // Stop from the header's visit ends the walk before the body.
    if (header_ && visit(*header_) == mirn::toolkit::Walk::Stop) return;
    if (body_) visit(*body_);
}

void Card::children_mut(mirn::toolkit::ChildVisitorMut visit) {
    if (header_ && visit(*header_) == mirn::toolkit::Walk::Stop) return;
    if (body_) visit(*body_);
}

// Gives assistive technology the title and the rectangle from the last apply_layout; a card
// without a title has no heading.
std::optional<accessibility::DrawnTitle> Card::drawn_heading() const {
    if (title_.empty()) return std::nullopt;
    return accessibility::DrawnTitle{title_, title_rect_, accessibility::kCardHeadingLevel};
}

bool Card::take_structure_dirty() {
    // Both children's flags are taken: the body's call comes before the || so its flag is cleared
    // even when the header's was set.
    bool dirty = header_ ? header_->take_structure_dirty() : false;
    if (body_) dirty = body_->take_structure_dirty() || dirty;
    return dirty;
}

void Card::mark_drawn() {
    if (header_) header_->mark_drawn();
    if (body_) body_->mark_drawn();
}

namespace card {

// Builds a card with a title, a header beside it and a body below.
std::unique_ptr<mirn::toolkit::Widget> surface(std::string title,
                                               std::unique_ptr<mirn::toolkit::Widget> header,
                                               std::unique_ptr<mirn::toolkit::Widget> body) {
    return std::make_unique<Card>(std::move(title), std::move(header), std::move(body));
}

}  // namespace card

}  // namespace mirn::ui::widget
