#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mirn_ui/layout/style.hpp"
#include "toolkit-bindings/widget.hpp"

namespace mirn::ui::widget {

// The shared body of Row and Column: children side by side on one axis. UI thread only.
class Line : public toolkit::Widget {
  public:
    static constexpr std::uint8_t kUnset = 255;
    // Cross-axis placement codes; kUnset keeps the type's default (rows centre, columns stretch).
    static constexpr std::uint8_t kAlignStart = 0;
    static constexpr std::uint8_t kAlignCenter = 1;
    static constexpr std::uint8_t kAlignEnd = 2;
    static constexpr std::uint8_t kAlignStretch = 3;

    Line& push(std::unique_ptr<toolkit::Widget> child);
    Line& with_spacing(double spacing);
    Line& with_padding(layout::Edges padding);
    Line& with_cross_align(std::uint8_t code);
    // The layout style the line starts from; direction and gap are the line's own.
    layout::Style& style() { return style_; }

    std::size_t size() const { return children_.size(); }
    toolkit::Widget& child(std::size_t index) { return *children_.at(index); }
    double spacing() const { return style_.gap; }
    std::uint8_t cross_align() const { return cross_align_; }

    void sync(toolkit::SyncContext& context) override;
    // Passed to every child; true when any of them wants another turn.
    bool update() override;
    toolkit::LayoutNode build_layout(toolkit::LayoutContext& context) override;
    void apply_layout(const toolkit::ComputedLayout& layout, toolkit::Point origin) override;
    void draw(toolkit::Canvas& canvas, const toolkit::DrawContext& context) override;
    toolkit::EventFlow handle_event(const toolkit::Event& event,
                                    toolkit::EventContext& context) override;
    void children(toolkit::ChildVisitor visit) const override;
    void children_mut(toolkit::ChildVisitorMut visit) override;
    toolkit::Rect get_rect() const override { return rect_; }
    bool take_structure_dirty() override;
    bool needs_redraw() const override;
    void collect_damage(std::vector<toolkit::Rect>& damage) const override;
    void mark_drawn() override;
    bool is_layout_dirty() const override;
    void draw_with_presence(toolkit::Canvas& canvas, const toolkit::DrawContext& context,
                            const toolkit::PresenceContext& presence) override;

  protected:
    Line(layout::Direction direction, layout::Align default_cross);
    // What a subclass paints under its children (nothing by default).
    virtual void draw_background(toolkit::Canvas&, const toolkit::DrawContext&) {}
    void draw_children(toolkit::Canvas& canvas, const toolkit::DrawContext& context,
                       const toolkit::PresenceContext& presence);
    const std::vector<std::unique_ptr<toolkit::Widget>>& owned() const { return children_; }

  private:
    std::vector<std::unique_ptr<toolkit::Widget>> children_;
    layout::Style style_;
    layout::Align default_cross_;
    std::uint8_t cross_align_ = kUnset;
    toolkit::LayoutNode node_;
    toolkit::Rect rect_;
    bool built_ = false;
    bool structure_dirty_ = false;
};

}  // namespace mirn::ui::widget
