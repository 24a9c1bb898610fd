#pragma once

#include <optional>
#include <string>

#include "toolkit/widget.hpp"

namespace mirn::ui::widget {
class Scrollable;
}

namespace mirn::ui::loop {

// Keeps the control the person is using where it is on the screen when its page is built anew
// with more or less above it: a note, a form or a row that appears over the control scrolls
// the view by as much, so that what was under the pointer or the keys is still there. The
// control is the focused one (a press focuses what it lands on), found again by its accessible
// id. One the person scrolled out of sight anchors nothing: the view stays where they left it.
// Nor does one whose page they left for another, once that page opened anew shows without it
// (it reads its device first): the page stays where it opened when the control comes back.
// UI thread only.
class ScrollAnchor {
  public:
    // Notes where `focused` sits in the content of the scroll view that shows it, from the last
    // layout's boxes; forgets the anchor when nothing focused shows in a scroll view. Asked
    // before the tree is synced, while the noted widgets still exist; one that went before
    // (its section built anew outside the sync) leaves the last note standing.
    // `zoom` is the interface scale the window grows the content by: a control stays where it
    // was on the screen, in the screen's units.
    void note(mirn::toolkit::Widget& root, const mirn::toolkit::Widget* focused, double zoom);
    // After a layout that built the tree anew: scrolls the view of the noted control (`focused`,
    // or the control the page shows under its id while it cannot hold the keyboard) by as much
    // as it moved in the view (the content above it grew or shrank,
    // or the view was pulled back inside content that shrank), past an end of the content when
    // the view cannot scroll that far (Scrollable::hold_by). When the noted control went (its
    // row removed), the view stays where it stood instead. True when a view moved: the tree is
    // laid out again.
    bool keep(mirn::toolkit::Widget& root, const mirn::toolkit::Widget* focused, double zoom);
    // After a layout in which the noted control went with its page: `successor`, the control the
    // page handed the keyboard to in its place (a way back where a press was), takes its place on
    // the screen, its view scrolled by as much as it sits lower or higher in the content than the
    // noted control did. True when a view moved.
    bool hand_on(mirn::toolkit::Widget& root, const mirn::toolkit::Widget& successor);

  private:
    // After a layout in which the noted control went (its item removed, its row with it): the
    // view stays where it stood, past the foot of content that shrank under it, so that what
    // took the control's place is under the pointer. True when the view moved.
    bool stand_where_it_stood(mirn::toolkit::Widget& root, double zoom);

    struct Noted {
        std::string control;              // the control's accessible id
        std::optional<std::string> view;  // the scroll view's, when it has one
        const widget::Scrollable* view_widget = nullptr;
        double content_y = 0.0;  // the control's top below the top of the view's content
        double offset = 0.0;     // the view's offset then: the control stood content_y - offset
                                 // below the view's top
        double zoom = 1.0;       // the interface scale then
        double view_top = 0.0;   // the view's top in the window then
        bool page_left = false;  // another section's page took the control's since
    };
    std::optional<Noted> noted_;
};

}  // namespace mirn::ui::loop
