#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/identities.hpp"
#include "toolkit/scroll_view.hpp"
#include "toolkit/widget.hpp"
#include "ui/layout/style.hpp"

namespace mirn::ui::widget {

// A vertical scroll view around one child: clips it, scrolls by wheel and keys while focused,
// and brings a descendant into view on request.
class Scrollable final : public mirn::toolkit::Widget, public mirn::toolkit::ScrollView {
  public:
    static constexpr double kWheelStep = 48.0;  // units per wheel notch
    static constexpr double kKeyStep = 40.0;
    static constexpr double kPageShare = 0.9;  // of the viewport per page key
    // Space kept around a descendant brought into view: its focus ring shows whole.
    static constexpr double kRevealMargin = 8.0;

    Scrollable();

    Scrollable& with_child(std::unique_ptr<mirn::toolkit::Widget> child);
    // The id of the view's node: what it shows, so that a screen reader hears a view that
    // shows something else as a new one rather than as every node in it changing.
    Scrollable& with_accessible_id(std::string id);
    layout::Style& style() { return style_; }
    mirn::toolkit::Widget* child() const { return child_.get(); }

    // Shows the content from `y` on, as a view it replaces did: held until the content is tall
    // enough for it (a page still reading shows little) or the view is scrolled otherwise.
    Scrollable& keep_offset(double y);
    // Shows the content from `y` on, past an end of it, as a view it replaces held a control
    // there (`hold_by`): held until the view is scrolled otherwise, as that view would have been.
    Scrollable& keep_held(double y);
    // Scrolls to `y` (clamped to the content); true when the offset changed.
    bool scroll_to(double y);
    // Scrolls by `dy` (the wheel, the arrow and page keys). Room a hold left past an end goes
    // as the person scrolls back from it, step by step; a step further into it moves nothing:
    // the page never jumps against the hand to the end of its content.
    bool scroll_by(double dy);
    // Scrolls by `dy` to keep a control the person is using where it is on the screen, past
    // either end of the content when it must: what stood above it went while the view showed the
    // top, or what stood below it while the view showed the foot. The room past the end stays
    // empty until the view is scrolled otherwise (the wheel, the keys, a reveal): then it goes,
    // as the person moves the page anyway. True when the offset changed.
    bool hold_by(double dy);
    // Whether the view shows room past an end of its content that `hold_by` kept.
    bool held() const { return held_; }
    double max_offset() const;

    mirn::toolkit::Point offset() const override { return {0.0, offset_}; }
    mirn::toolkit::Size content_size() const override { return content_; }
    mirn::toolkit::Rect viewport() const override { return rect_; }

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kScrollable.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kScrollable.widget_name;
    }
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
    const mirn::toolkit::ScrollView* as_scrollable() const override { return this; }
    bool reveal_descendant(const mirn::toolkit::Widget& target) override;
    mirn::toolkit::Rect get_rect() const override { return rect_; }
    std::optional<mirn::toolkit::Rect> child_clip_rect() const override { return rect_; }
    bool is_focusable() const override { return true; }
    void set_focus(bool focused) override { focused_ = focused; }
    bool is_focused() const override { return focused_; }
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override {
        mirn::toolkit::AccessibilityNode node;
        node.id = accessible_id_;
        return node;
    }
    bool take_structure_dirty() override;
    bool needs_redraw() const override;
    void collect_damage(std::vector<mirn::toolkit::Rect>& damage) const override;
    void mark_drawn() override;
    bool is_layout_dirty() const override;
    bool layout_needs_measure() const override;
    void draw_with_presence(mirn::toolkit::Canvas& canvas,
                            const mirn::toolkit::DrawContext& context,
                            const mirn::toolkit::PresenceContext& presence) override;

  private:
    // Scrolls to `y` to bring a descendant into view, keeping a held view's room.
    void reveal_at(double y);
    std::unique_ptr<mirn::toolkit::Widget> child_;
    std::optional<std::string> accessible_id_;
    layout::Style style_;
    mirn::toolkit::LayoutNode node_;
    mirn::toolkit::Rect rect_;
    mirn::toolkit::Size content_;
    double offset_ = 0.0;
    std::optional<double> kept_offset_;
    bool held_ = false;
    // How much room past the foot the hold made; content that shrinks later, under another
    // control, pulls the view back to it rather than leaving more room. None: measured at the
    // next layout (a held view carried over to a page built anew).
    std::optional<double> foot_room_;
    bool focused_ = false;
    bool scrolled_ = false;  // the offset moved since the last frame
    bool relayout_ = true;   // the offset moved since the last layout
    bool built_ = false;
    bool structure_dirty_ = false;
};

}  // namespace mirn::ui::widget
