#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/widget.hpp"

namespace mirn::ui::focus {

// Where the keyboard goes when the control holding it goes with a page built anew and no control
// of the same id takes its place: to the control that now stands where it stood (a way back
// where a press was, the next row moved up), else to the next control after it that is still
// shown, else to the first control of its page (the scroll view that showed it, or, when that
// went too, the innermost part of the window that held it and is still there). Nothing scrolls
// for the heir: one out of the window loses to the control itself, disabled where it stood and
// in view (a form's opener, disabled once the form closed with its service away). A page that shows
// no control at all (a placeholder while it reads its device again) leaves the keyboard waiting.
// A page whose every control is disabled (its service stopped) still gives the keyboard a holder:
// the same control, disabled, else the disabled one found the same way, which is no Tab stop but
// tells the person where they are and where Tab goes on from. UI thread only.
class KeyboardHeir {
  public:
    // Before the tree is synced, while the focused control still exists: where it stands, the
    // Tab stops after it on its page (all of them: the walk to it passed every widget before it
    // already), and what holds it. Nothing focused notes nothing.
    void note(mirn::toolkit::Widget& root, const mirn::toolkit::Widget* focused);
    // After a layout that left nothing focused: the control that takes the keyboard in place of
    // the noted one; null when none was noted or none qualifies.
    mirn::toolkit::Widget* heir(mirn::toolkit::Widget& root) const;
    // Whether the focused control was found in the tree at the last note.
    bool noted() const { return noted_; }
    // The accessible id of the innermost scroll view that showed the noted control (its page);
    // none when nothing was noted or the view has no id.
    const std::optional<std::string>& page() const { return page_; }

  private:
    struct Holder {
        // Compared by address only: the widget may be gone.
        const mirn::toolkit::Widget* widget = nullptr;
        bool is_view = false;
    };

    // The steps above among `stops`; `inside` lists a holder's own.
    mirn::toolkit::Widget* among(mirn::toolkit::Widget& root,
                                 const std::vector<mirn::toolkit::Widget*>& stops,
                                 std::vector<mirn::toolkit::Widget*> (*inside)(mirn::toolkit::Widget&))
        const;

    bool noted_ = false;
    std::string id_;
    mirn::toolkit::Rect box_{};
    std::vector<std::string> next_;
    // From the root down to the focused control's parent.
    std::vector<Holder> holders_;
    std::optional<std::string> page_;
};

}  // namespace mirn::ui::focus
