#pragma once

#include <memory>

#include "toolkit/widget.hpp"

namespace mirn::toolkit {

// A widget that shows at most one child: the forwarding of sync, update, events, drawing, the
// child walks and the structure mark, written once for the one-child containers and the panes.
// Layout stays with the type, which knows the box it gives its child. UI thread only.
class SingleChild : public Widget {
  public:
    void sync(SyncContext& context) override;
    bool update() override;
    void draw(Canvas& canvas, const DrawContext& context) override;
    void draw_with_presence(Canvas& canvas, const DrawContext& context,
                            const PresenceContext& presence) override;
    EventFlow handle_event(const Event& event, EventContext& context) override;
    void children(ChildVisitor visit) const override;
    void children_mut(ChildVisitorMut visit) override;
    Rect get_rect() const override { return rect_; }
    // The own mark (taken once) or the child's; the child is always asked.
    bool take_structure_dirty() override;
    void mark_drawn() override;

  protected:
    Widget* child() const { return child_.get(); }
    // Replaces the child; once laid out, the structure must be built anew.
    void set_child(WidgetBox child);
    void mark_structure_dirty() { structure_dirty_ = true; }
    // How the child is drawn; a type that draws it differently (another theme, say) overrides.
    virtual void draw_child(Widget& child, Canvas& canvas, const DrawContext& context,
                            const PresenceContext& presence);

    Rect rect_;
    bool built_ = false;

  private:
    WidgetBox child_;
    bool structure_dirty_ = false;
};

}  // namespace mirn::toolkit
