#pragma once

#include <memory>

#include "mirn_ui/layout/style.hpp"
#include "toolkit-bindings/identities.hpp"
#include "toolkit-bindings/scroll_view.hpp"
#include "toolkit-bindings/widget.hpp"

namespace mirn::ui::widget {

// A vertical scroll view around one child: clips it, scrolls by wheel and keys while focused,
// and brings a descendant into view on request.
class Scrollable final : public toolkit::Widget, public toolkit::ScrollView {
  public:
    static constexpr double kWheelStep = 48.0;  // units per wheel notch
    static constexpr double kKeyStep = 40.0;
    static constexpr double kPageShare = 0.9;  // of the viewport per page key

    Scrollable();

    Scrollable& with_child(std::unique_ptr<toolkit::Widget> child);
    layout::Style& style() { return style_; }
    toolkit::Widget* child() const { return child_.get(); }

    // Scrolls to `y` (clamped to the content); true when the offset changed.
    bool scroll_to(double y);
    bool scroll_by(double dy) { return scroll_to(offset_ + dy); }
    double max_offset() const;

    toolkit::Point offset() const override { return {0.0, offset_}; }
    toolkit::Size content_size() const override { return content_; }
    toolkit::Rect viewport() const override { return rect_; }

    std::string_view type_name() const override { return toolkit::identity::kScrollable.type_name; }
    std::string_view widget_name() const override {
        return toolkit::identity::kScrollable.widget_name;
    }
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
    const toolkit::ScrollView* as_scrollable() const override { return this; }
    bool reveal_descendant(const toolkit::Widget& target) override;
    toolkit::Rect get_rect() const override { return rect_; }
    std::optional<toolkit::Rect> child_clip_rect() const override { return rect_; }
    bool is_focusable() const override { return true; }
    void set_focus(bool focused) override { focused_ = focused; }
    bool is_focused() const override { return focused_; }
    std::optional<toolkit::AccessibilityNode> accessibility() const override {
        return toolkit::AccessibilityNode{};
    }
    bool take_structure_dirty() override;
    bool needs_redraw() const override;
    void collect_damage(std::vector<toolkit::Rect>& damage) const override;
    void mark_drawn() override;
    bool is_layout_dirty() const override;
    bool layout_needs_measure() const override;
    void draw_with_presence(toolkit::Canvas& canvas, const toolkit::DrawContext& context,
                            const toolkit::PresenceContext& presence) override;

  private:
    std::unique_ptr<toolkit::Widget> child_;
    layout::Style style_;
    toolkit::LayoutNode node_;
    toolkit::Rect rect_;
    toolkit::Size content_;
    double offset_ = 0.0;
    bool focused_ = false;
    bool scrolled_ = false;  // the offset moved since the last frame
    bool relayout_ = true;   // the offset moved since the last layout
    bool built_ = false;
    bool structure_dirty_ = false;
};

}  // namespace mirn::ui::widget
