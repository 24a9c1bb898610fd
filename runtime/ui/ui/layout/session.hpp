#pragma once

#include <optional>
#include <span>
#include <vector>

#include "toolkit/layout.hpp"
#include "ui/layout/flex.hpp"
#include "ui/layout/style.hpp"

namespace mirn::toolkit {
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
class Session final : public mirn::toolkit::LayoutContext, public mirn::toolkit::ComputedLayout {
  public:
    Session(double scale, mirn::toolkit::Size viewport, const text::TextRenderer& text,
            const theme::Theme& theme);

    // The engine's session behind a context, or null for a context of another kind.
    static Session* find(mirn::toolkit::LayoutContext& context);
    static const Session* find(const mirn::toolkit::ComputedLayout& layout);

    double scale() const override { return scale_; }
    mirn::toolkit::Size viewport() const override { return viewport_; }
    std::optional<mirn::toolkit::Rect> box_of(mirn::toolkit::LayoutNode node) const override;

    mirn::toolkit::LayoutNode add_node(const Style& style,
                                       std::span<const mirn::toolkit::LayoutNode> children = {});
    mirn::toolkit::LayoutNode add_leaf(const Style& style, MeasureFn measure);
    void add_child(mirn::toolkit::LayoutNode parent, mirn::toolkit::LayoutNode child);
    void register_widget(mirn::toolkit::LayoutNode node, const mirn::toolkit::Widget& widget);
    const mirn::toolkit::Widget* widget_of(mirn::toolkit::LayoutNode node) const;

    void compute(mirn::toolkit::LayoutNode root, AvailableSpace available);
    // The extent of a node's children (what a scroll view scrolls over).
    mirn::toolkit::Size content_size(mirn::toolkit::LayoutNode node) const;
    // The box of `node` placed at `origin` (its parent's top-left corner), in window units;
    // all zero at the origin for a node of another pass.
    mirn::toolkit::Rect place(mirn::toolkit::LayoutNode node, mirn::toolkit::Point origin) const;

    const text::TextRenderer& text() const { return text_; }
    const theme::Theme& theme() const { return theme_; }
    const Tree& tree() const { return tree_; }

  private:
    double scale_;
    mirn::toolkit::Size viewport_;
    const text::TextRenderer& text_;
    const theme::Theme& theme_;
    Tree tree_;
};

}  // namespace mirn::ui::layout
