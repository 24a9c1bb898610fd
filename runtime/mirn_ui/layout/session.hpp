#pragma once

#include <optional>
#include <span>
#include <vector>

#include "mirn_ui/layout/flex.hpp"
#include "mirn_ui/layout/style.hpp"
#include "toolkit-bindings/layout.hpp"

namespace toolkit {
class Widget;
}

namespace mirn::ui::text {
class TextRenderer;
}

namespace mirn::ui::theme {
struct Theme;
}

namespace mirn::ui::layout {

// One layout pass of the engine: widgets add their nodes to it in `build_layout` (as the
// contract's LayoutContext) and read their boxes from it in `apply_layout` (as its
// ComputedLayout). UI thread only.
class Session final : public toolkit::LayoutContext, public toolkit::ComputedLayout {
  public:
    Session(double scale, toolkit::Size viewport, const text::TextRenderer& text,
            const theme::Theme& theme);

    // The engine's session behind a context, or null for a context of another kind.
    static Session* find(toolkit::LayoutContext& context);
    static const Session* find(const toolkit::ComputedLayout& layout);

    double scale() const override { return scale_; }
    toolkit::Size viewport() const override { return viewport_; }
    std::optional<toolkit::Rect> box_of(toolkit::LayoutNode node) const override;

    toolkit::LayoutNode add_node(const Style& style,
                                 std::span<const toolkit::LayoutNode> children = {});
    toolkit::LayoutNode add_leaf(const Style& style, MeasureFn measure);
    void add_child(toolkit::LayoutNode parent, toolkit::LayoutNode child);
    void register_widget(toolkit::LayoutNode node, const toolkit::Widget& widget);
    const toolkit::Widget* widget_of(toolkit::LayoutNode node) const;

    void compute(toolkit::LayoutNode root, AvailableSpace available);
    // The extent of a node's children (what a scroll view scrolls over).
    toolkit::Size content_size(toolkit::LayoutNode node) const;
    // The box of `node` placed at `origin` (its parent's top-left corner), in window units;
    // all zero at the origin for a node of another pass.
    toolkit::Rect place(toolkit::LayoutNode node, toolkit::Point origin) const;

    const text::TextRenderer& text() const { return text_; }
    const theme::Theme& theme() const { return theme_; }
    const Tree& tree() const { return tree_; }

  private:
    double scale_;
    toolkit::Size viewport_;
    const text::TextRenderer& text_;
    const theme::Theme& theme_;
    Tree tree_;
};

}  // namespace mirn::ui::layout
