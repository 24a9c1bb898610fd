/*
 * Builds a spacer's layout node. A fixed spacer becomes a square of the size its code maps to; it
 * does not shrink and keeps to the start of the cross axis. A flexible one grows and shrinks with
 * the free space. apply_layout records the placed rectangle and marks the spacer laid out, which
 * clears both of its layout flags.
 */
#include "ui/widget/spacer.hpp"

#include <array>

#include "ui/layout/session.hpp"

namespace mirn::ui::widget {

double Spacer::size_of_code(std::uint8_t code) {
    static constexpr std::array<double, 6> kSizes = {4.0, 8.0, 12.0, 16.0, 24.0, 32.0};
    // Codes past the table fall back to its last size: code 2 gives 12, code 9 gives 32.
    return code < kSizes.size() ? kSizes[code] : kSizes.back();
}

std::unique_ptr<Spacer> Spacer::flexible() { return std::unique_ptr<Spacer>(new Spacer()); }

std::unique_ptr<Spacer> Spacer::fixed(std::uint8_t size_code) {
    auto spacer = std::unique_ptr<Spacer>(new Spacer());
    spacer->size_code_ = size_code;
    return spacer;
}

mirn::toolkit::LayoutNode Spacer::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    layout::Style s;
    if (size_code_) {
        // Square, so the same spacer works in rows and columns; the cross side does not stretch.
        const double size = size_of_code(*size_code_);
        s.width = layout::Dimension::points(size);
        s.height = layout::Dimension::points(size);
        s.shrink = 0.0;
        s.align_self = layout::Align::start;
    } else {
        s.grow = 1.0;
        s.shrink = 1.0;
    }
    node_ = session->add_node(s);
    session->register_widget(node_, *this);
    return node_;
}

void Spacer::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                          mirn::toolkit::Point origin) {
    if (const layout::Session* session = layout::Session::find(layout)) {
        rect_ = session->place(node_, origin);
        // The flag is set only when a session placed the spacer, so without one it keeps asking
        // for layout.
        laid_out_ = true;
    }
}

}  // namespace mirn::ui::widget
