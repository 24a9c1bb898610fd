#pragma once

#include <memory>

#include "mirn_ui/layout/style.hpp"
#include "toolkit-bindings/identities.hpp"
#include "toolkit-bindings/widget.hpp"

namespace mirn::ui::widget {

// One child in a box whose size and spacing the caller sets through its style.
class Container final : public toolkit::Widget {
  public:
    explicit Container(layout::Style style = {});

    Container& with_child(std::unique_ptr<toolkit::Widget> child);
    layout::Style& style() { return style_; }
    toolkit::Widget* child() const { return child_.get(); }
    // Keeps the container and its subtree out of the accessibility tree; off unless set.
    Container& with_hidden_from_accessibility(bool hidden);

    std::string_view type_name() const override { return toolkit::identity::kContainer.type_name; }
    std::string_view widget_name() const override {
        return toolkit::identity::kContainer.widget_name;
    }
    void sync(toolkit::SyncContext& context) override;
    toolkit::LayoutNode build_layout(toolkit::LayoutContext& context) override;
    void apply_layout(const toolkit::ComputedLayout& layout, toolkit::Point origin) override;
    void draw(toolkit::Canvas& canvas, const toolkit::DrawContext& context) override;
    toolkit::EventFlow handle_event(const toolkit::Event& event,
                                    toolkit::EventContext& context) override;
    void children(toolkit::ChildVisitor visit) const override;
    void children_mut(toolkit::ChildVisitorMut visit) override;
    toolkit::Rect get_rect() const override { return rect_; }
    bool hides_from_accessibility() const override { return hidden_from_accessibility_; }
    bool take_structure_dirty() override;
    void mark_drawn() override;
    void draw_with_presence(toolkit::Canvas& canvas, const toolkit::DrawContext& context,
                            const toolkit::PresenceContext& presence) override;

  private:
    std::unique_ptr<toolkit::Widget> child_;
    layout::Style style_;
    toolkit::LayoutNode node_;
    toolkit::Rect rect_;
    bool built_ = false;
    bool structure_dirty_ = false;
    bool hidden_from_accessibility_ = false;
};

}  // namespace mirn::ui::widget
