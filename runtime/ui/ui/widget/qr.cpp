/*
 * Shows a payload as a QR symbol. set_payload encodes the payload at the widget's level and keeps
 * the module grid and its width; on failure it clears them and keeps the error text instead. draw
 * paints that grid, with a quiet zone, snapped to whole device pixels and centred in the laid-out
 * square. When there is no grid, it draws a bordered box with the error message. Layout asks for a
 * fixed square of side_ that does not shrink.
 */
#include "ui/widget/qr.hpp"

#include <cmath>

#include "ui/draw/cairo_canvas.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::widget {

QrWidget::QrWidget(secret::SecretString payload) { set_payload(std::move(payload)); }

QrWidget::QrWidget(std::string_view payload) : QrWidget(secret::SecretString(payload)) {}

void QrWidget::set_payload(std::string_view payload) { set_payload(secret::SecretString(payload)); }

void QrWidget::set_payload(secret::SecretString payload) {
    // The move assignment wipes the payload it replaces.
    payload_ = std::move(payload);
    // Encoding happens once per payload, here, so draw only reads modules_ and width_.
    auto symbol = qr::encode(payload_.view(), level_);
    if (symbol) {
        width_ = symbol->width;
        modules_ = std::move(symbol->modules);
        error_.reset();
    } else {
        width_ = 0;
        modules_.clear();
        // A width_ of 0 is what draw takes as the error form.
        error_ = std::move(symbol.error());
    }
}

mirn::toolkit::LayoutNode QrWidget::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    layout::Style s;
    s.width = layout::Dimension::points(side_);
    s.height = layout::Dimension::points(side_);
    // With no shrink and align_self at start, the square is neither squeezed along the main axis
    // nor stretched across it.
    s.shrink = 0.0;
    s.align_self = layout::Align::start;
    node_ = session->add_node(s);
    session->register_widget(node_, *this);
    return node_;
}

void QrWidget::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                            mirn::toolkit::Point origin) {
    if (const layout::Session* session = layout::Session::find(layout)) {
        rect_ = session->place(node_, origin);
    }
}

void QrWidget::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    if (cairo == nullptr || frame == nullptr) return;
    const draw::Rect box = to_draw(rect_);
    if (width_ == 0) {
        const theme::Palette& colors = frame->mirn_theme().colors;
        cairo->stroke_rounded_rect(box.inset(0.5, 0.5), 4.0, 1.0, colors.card_border);
        // The message wraps within the box, leaving an 8-unit margin on each side.
        frame->text().draw(*cairo, error_.value_or(""), {box.x0 + 8, box.y0 + 8}, {.size = 12},
                           colors.danger, box.width() - 16);
        return;
    }
    // Dark on white whatever the theme: scanners expect it. Modules snap to whole pixels of
    // the target so the edges stay sharp.
    const double scale = frame->scale();
    const int cells = width_ + 2 * quiet_zone_;
    // Worked example: a 200 by 200 box at scale 2 with a 21-module symbol and a quiet zone of 4
    // gives 29 cells. 400 / 29 is 13.79, floored to 13 device pixels, so module is 6.5 and side is
    // 188.5.
    const double module_px = std::floor(std::min(box.width(), box.height()) * scale / cells);
    // Below one device pixel per module nothing is drawn at all, not even the white background.
    if (module_px < 1.0) return;
    const double module = module_px / scale;
    const double side = module * cells;
    // Rounding the origin to device pixels keeps every module edge on a pixel boundary, because
    // module is a whole number of device pixels.
    const double x0 = std::round((box.x0 + (box.width() - side) / 2.0) * scale) / scale;
    const double y0 = std::round((box.y0 + (box.height() - side) / 2.0) * scale) / scale;
    cairo->fill_rect({x0, y0, x0 + side, y0 + side}, draw::Color::rgb(0xFFFFFF));
    const draw::Color dark = draw::Color::rgb(0x000000);
    // One rectangle per horizontal run of dark modules keeps the fill count low.
    for (int row = 0; row < width_; ++row) {
        // modules_ holds width_ rows of width_ bytes each, row-major, and any nonzero byte is
        // dark.
        const std::uint8_t* line = modules_.data() + static_cast<std::size_t>(row) * width_;
        const double y = y0 + (row + quiet_zone_) * module;
        for (int col = 0; col < width_;) {
            if (line[col] == 0) {
                ++col;
                continue;
            }
            const int start = col;
            while (col < width_ && line[col] != 0) ++col;
            const double x = x0 + (start + quiet_zone_) * module;
            // A row reading 0 1 1 1 0 gives one rectangle, starting at column 1 and three modules
            // wide.
            cairo->fill_rect({x, y, x + (col - start) * module, y + module}, dark);
        }
    }
}

std::optional<mirn::toolkit::AccessibilityNode> QrWidget::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    node.role = mirn::toolkit::Role::Image;
    node.label = label_;
    node.id = id_;
    // The description holds the encoding error and is empty when encoding succeeded.
    node.description = error_;
    node.bounds = rect_;
    return node;
}

}  // namespace mirn::ui::widget
