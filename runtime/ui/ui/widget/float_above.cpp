#include "ui/widget/float_above.hpp"

#include <utility>
#include <vector>

#include "ui/draw/cairo_canvas.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::widget {
namespace {

// Room around the child's words on its own ground.
constexpr double kGround = 4.0;

}  // namespace

FloatAbove::FloatAbove(std::unique_ptr<mirn::toolkit::Widget> child) {
    set_child(std::move(child));
}

mirn::toolkit::LayoutNode FloatAbove::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    std::vector<mirn::toolkit::LayoutNode> nodes;
    if (child() != nullptr) nodes.push_back(child()->build_layout(context));
    // No height of its own; as a scroll container it keeps the child whole rather than
    // squeezing it into none.
    layout::Style style;
    style.height = layout::Dimension::points(0);
    style.scroll = true;
    node_ = session->add_node(style, nodes);
    session->register_widget(node_, *this);
    built_ = true;
    return node_;
}

void FloatAbove::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                              mirn::toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(layout);
    if (session == nullptr) return;
    rect_ = session->place(node_, origin);
    place_above(layout, {rect_.x0, rect_.y0});
}

void FloatAbove::place_above(const mirn::toolkit::ComputedLayout& layout,
                             mirn::toolkit::Point foot) {
    if (child() == nullptr) return;
    // Laid out once where it would stand in the flow, to learn its height.
    child()->apply_layout(layout, foot);
    const double height = child()->get_rect().y1 - child()->get_rect().y0;
    child()->apply_layout(layout, {foot.x, foot.y - height - kGround});
    // Drawn, culled and told where the child stands.
    rect_ = child()->get_rect();
}

void FloatAbove::draw_with_presence(mirn::toolkit::Canvas& canvas,
                                    const mirn::toolkit::DrawContext& context,
                                    const mirn::toolkit::PresenceContext& presence) {
    if (child() == nullptr) return;
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    if (cairo != nullptr && frame != nullptr) {
        const theme::Theme& theme = frame->mirn_theme();
        mirn::toolkit::Rect ground = rect_;
        ground.x0 -= kGround;
        ground.y0 -= kGround;
        ground.x1 += kGround;
        ground.y1 += kGround;
        cairo->fill_rounded_rect(to_draw(ground), theme.corner_radius, theme.colors.card);
        cairo->stroke_rounded_rect(to_draw(ground).inset(0.5, 0.5), theme.corner_radius, 1.0,
                                   theme.colors.card_border);
    }
    SingleChild::draw_with_presence(canvas, context, presence);
}

}  // namespace mirn::ui::widget
