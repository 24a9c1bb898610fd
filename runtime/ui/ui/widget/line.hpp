#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/widget.hpp"
#include "ui/layout/style.hpp"

namespace mirn::ui::widget {

// The shared body of Row and Column: children side by side on one axis. UI thread only.
class Line : public mirn::toolkit::Widget {
  public:
    static constexpr std::uint8_t kUnset = 255;
    // Cross-axis placement codes; kUnset keeps the type's default (rows centre, columns stretch).
    static constexpr std::uint8_t kAlignStart = 0;
    static constexpr std::uint8_t kAlignCenter = 1;
    static constexpr std::uint8_t kAlignEnd = 2;
    static constexpr std::uint8_t kAlignStretch = 3;

    Line& push(std::unique_ptr<mirn::toolkit::Widget> child);
    // Puts `child` before the child at `index` (at the end when `index` is past the last).
    Line& insert(std::size_t index, std::unique_ptr<mirn::toolkit::Widget> child);
    Line& with_spacing(double spacing);
    Line& with_padding(layout::Edges padding);
    Line& with_cross_align(std::uint8_t code);
    // The layout style the line starts from; direction and gap are the line's own.
    layout::Style& style() { return style_; }

    std::size_t size() const { return children_.size(); }
    mirn::toolkit::Widget& child(std::size_t index) { return *children_.at(index); }
    double spacing() const { return style_.gap; }
    std::uint8_t cross_align() const { return cross_align_; }

    void sync(mirn::toolkit::SyncContext& context) override;
    // Passed to every child; true when any of them wants another turn.
    bool update() override;
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    void children(mirn::toolkit::ChildVisitor visit) const override;
    void children_mut(mirn::toolkit::ChildVisitorMut visit) override;
    mirn::toolkit::Rect get_rect() const override { return rect_; }
    bool take_structure_dirty() override;
    bool needs_redraw() const override;
    void collect_damage(std::vector<mirn::toolkit::Rect>& damage) const override;
    void mark_drawn() override;
    bool is_layout_dirty() const override;
    void draw_with_presence(mirn::toolkit::Canvas& canvas,
                            const mirn::toolkit::DrawContext& context,
                            const mirn::toolkit::PresenceContext& presence) override;

  protected:
    Line(layout::Direction direction, layout::Align default_cross);
    // What a subclass paints under its children (nothing by default).
    virtual void draw_background(mirn::toolkit::Canvas&, const mirn::toolkit::DrawContext&) {}
    void draw_children(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context,
                       const mirn::toolkit::PresenceContext& presence);
    const std::vector<std::unique_ptr<mirn::toolkit::Widget>>& owned() const { return children_; }

  private:
    std::vector<std::unique_ptr<mirn::toolkit::Widget>> children_;
    layout::Style style_;
    layout::Align default_cross_;
    std::uint8_t cross_align_ = kUnset;
    mirn::toolkit::LayoutNode node_;
    mirn::toolkit::Rect rect_;
    bool built_ = false;
    bool structure_dirty_ = false;
};

}  // namespace mirn::ui::widget
