/*
 * Shows a fixed answer in a button-high row that can take keyboard focus. The box built below
 * becomes ToldOnceText's drawn child, and the same text becomes its spoken label. draw and
 * accessibility each start from the base class and add the focus state on top.
 */
#include "panes/displays/held_answer.hpp"

#include <memory>
#include <utility>

#include "ui/controls/button.hpp"
#include "ui/controls/paint.hpp"
#include "ui/draw/cairo_canvas.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/widget/container.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::displays {
namespace {

// As tall as the button it stands for, so that it lies under the point that pressed it.
mirn::toolkit::WidgetBox button_high(const std::string& text, bool brought_into_view) {
    mirn::ui::layout::Style style;
    // This is only a minimum, so a taller answer text still grows the box.
    style.min_height = mirn::ui::layout::Dimension::points(mirn::ui::controls::Button::kHeight);
    auto box = std::make_unique<mirn::ui::widget::Container>(style);
    box->with_child(answer_text(text, brought_into_view));
    return box;
}

}  // namespace

HeldAnswer::HeldAnswer(std::string id, const std::string& text, bool brought_into_view)
    : ToldOnceText(button_high(text, brought_into_view), text), id_(std::move(id)) {}

void HeldAnswer::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    ToldOnceText::draw(canvas, context);
    // The ring is drawn after the text so that it lies over it, and only while focused.
    if (!focused_) return;
    namespace paint = mirn::ui::controls::paint;
    mirn::ui::draw::CairoCanvas* cairo = mirn::ui::draw::cairo_of(canvas);
    const mirn::ui::render::FrameContext* frame = mirn::ui::render::FrameContext::find(context);
    // Without a Cairo canvas or a frame context, the text is drawn with no ring.
    if (cairo == nullptr || frame == nullptr) return;
    paint::focus_ring(*cairo, *frame, paint::to_draw(rect_), frame->mirn_theme().corner_radius);
}

std::optional<mirn::toolkit::AccessibilityNode> HeldAnswer::accessibility() const {
    auto node = ToldOnceText::accessibility();
    if (!node) return node;
    node->id = id_;
    node->focusable = true;
    node->focused = focused_;
    return node;
}

}  // namespace settings::panes::displays
